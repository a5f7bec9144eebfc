/*
 * Stores the proxy that the program's own web-service calls use, and reports how the machine
 * reaches the Internet. The constructor fills the two boxes from the per-user settings Proxy and
 * Porta, picks the radio button from whether an address was stored, and sceltaOpzione enables the
 * boxes only under the proxy option. On OK, RegolaSalvataggioProxy turns the choice and the typed
 * text into either a message number or the pair to store, and the dialog closes as accepted only
 * after both values are written. The analysis button tests the bits of StatoConnessioneInternet
 * through ControllaStato, one bit per message.
 */
#include "transmission/FrmProxy.h"

#include "ground/General.h"
#include "ground/Immagini.h"
#include "ground/UserSettings.h"
#include "ground/WindowKit.h"
#include "platform/MessageBox.h"
#include "transmission/EsportazioneLibraSinfod.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString titoloProxy = QStringLiteral("PROXY");
const QString titoloVerifica = QStringLiteral("Verifica Connessione");
}

// Builds a bit set from two independent tests, so both bits can be set at once: a modem behind a
// proxy gives 1 | 4 = 5, a direct line with no PPP interface gives 0.
quint32 StatoConnessioneInternet()
{
    quint32 stato = 0;
    for (const QNetworkInterface &interfaccia : QNetworkInterface::allInterfaces()) {
        if (interfaccia.type() == QNetworkInterface::Ppp && interfaccia.flags().testFlag(QNetworkInterface::IsUp))
            stato |= ConnessioneModem;
    }
    QString indirizzo = IndirizzoSinfod();
    // The system proxy lookup needs a URL, so when no address is configured it is made for a fixed
    // https address.
    if (indirizzo.isEmpty())
        indirizzo = QStringLiteral("https://www.example.com/");
    const QList<QNetworkProxy> proxy = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(indirizzo)));
    for (const QNetworkProxy &p : proxy) {
        // NoProxy means a direct connection and DefaultProxy only refers back to the application's
        // own setting, so neither counts; any other type, such as HTTP or SOCKS, sets the bit.
        if (p.type() != QNetworkProxy::NoProxy && p.type() != QNetworkProxy::DefaultProxy)
            stato |= ConnessioneProxy;
    }
    return stato;
}

// The typed text is not trimmed, so a port made of spaces passes. With the proxy option, an
// address but no port gives 1, and a port but no address gives 2; with both boxes empty the result
// is 1, because the port is tested first.
SalvataggioProxy RegolaSalvataggioProxy(bool usaProxy, const QString &proxy, const QString &porta)
{
    SalvataggioProxy esito;
    if (!usaProxy)
        return esito;
    if (porta.isEmpty())
        esito.messaggio = 1;
    else if (proxy.isEmpty())
        esito.messaggio = 2;
    else {
        esito.proxy = proxy;
        esito.porta = porta;
    }
    return esito;
}

FrmProxy::FrmProxy(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmProxy"));
    setWindowTitle(QStringLiteral("Impostazione Proxy"));
    setModal(true);
    Immagini::ImpostaSfondo(this);

    optProxy0 = new QRadioButton(QStringLiteral("Utilizza un server Proxy"), this);
    optProxy0->setObjectName(QStringLiteral("optProxy0"));
    txtproxy = Kit::Casella(this, "txtproxy");
    txtproxy->setMinimumWidth(240);
    TxtPorta = Kit::Casella(this, "TxtPorta");
    TxtPorta->setMaximumWidth(80);
    optProxy1 = new QRadioButton(QStringLiteral("Impostazioni correnti di Windows (scelta consigliata)"), this);
    optProxy1->setObjectName(QStringLiteral("optProxy1"));
    auto *gruppo = new QButtonGroup(this);
    gruppo->addButton(optProxy0, 0);
    gruppo->addButton(optProxy1, 1);
    CmdControlla = new QPushButton(QStringLiteral("Analizza Connessione"), this);
    CmdControlla->setObjectName(QStringLiteral("CmdControlla"));
    ImgOk = Kit::Pulsante(this, "ImgOk", QStringLiteral("Salva le impostazioni"), QStringLiteral("imgSalva"));
    ImgAnn = Kit::Pulsante(this, "ImgAnn", QStringLiteral("Esci"), QStringLiteral("imgExit"));

    auto pannello = [this](const char *nome) {
        auto *f = new QFrame(this);
        f->setObjectName(QLatin1String(nome));
        f->setFrameShape(QFrame::StyledPanel);
        f->setAutoFillBackground(true);
        QPalette p = f->palette();
        p.setColor(QPalette::Window, QColor(0xE8, 0xEF, 0xF8));
        f->setPalette(p);
        return f;
    };
    QFrame *fraProxy = pannello("fraProxy");
    auto *griglia = new QGridLayout(fraProxy);
    griglia->addWidget(optProxy0, 0, 0, 1, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Indirizzo:"), fraProxy), 1, 0);
    griglia->addWidget(txtproxy, 1, 1);
    griglia->addWidget(new QLabel(QStringLiteral("Porta:"), fraProxy), 2, 0);
    griglia->addWidget(TxtPorta, 2, 1, Qt::AlignLeft);
    QFrame *fraSistema = pannello("fraSistema");
    auto *sistema = new QVBoxLayout(fraSistema);
    sistema->addWidget(optProxy1);

    auto *comandi = new QHBoxLayout;
    comandi->addWidget(CmdControlla);
    comandi->addStretch(1);
    comandi->addWidget(ImgOk);
    comandi->addWidget(ImgAnn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(fraProxy);
    layout->addWidget(fraSistema);
    layout->addLayout(comandi);
    // Taken after every widget is in the layout, so the fixed size fits the finished form.
    setFixedSize(sizeHint());
    setTabOrder(optProxy0, txtproxy);
    setTabOrder(txtproxy, TxtPorta);
    setTabOrder(TxtPorta, optProxy1);
    setTabOrder(optProxy1, CmdControlla);

    // keyPressEvent uses this help context, and it depends on whether an installation is in
    // progress.
    m_contestoAiuto = gInstallazioneInCorso ? 15000 : 12000;
    txtproxy->setText(LeggiImpostazione(QStringLiteral("Proxy"), QString()));
    TxtPorta->setText(LeggiImpostazione(QStringLiteral("Porta"), QString()));
    // With an address stored the window opens on it, ready to be changed.
    if (txtproxy->text().isEmpty())
        optProxy1->setChecked(true);
    else
        optProxy0->setChecked(true);
    // setChecked does not emit clicked, so without this call the boxes would stay enabled when the
    // system option is preselected.
    sceltaOpzione();
    if (optProxy0->isChecked())
        txtproxy->setFocus(Qt::OtherFocusReason);

    // Bound to clicked, not toggled: only a choice the user makes moves the focus into the address
    // box.
    connect(optProxy0, &QRadioButton::clicked, this, [this] {
        sceltaOpzione();
        txtproxy->setFocus(Qt::OtherFocusReason);
    });
    connect(optProxy1, &QRadioButton::clicked, this, &FrmProxy::sceltaOpzione);
    connect(ImgOk, &QToolButton::clicked, this, &FrmProxy::ImgOk_Click);
    connect(ImgAnn, &QToolButton::clicked, this, &FrmProxy::reject);
    connect(CmdControlla, &QPushButton::clicked, this, &FrmProxy::CmdControlla_Click);
}

void FrmProxy::sceltaOpzione()
{
    const bool usaProxy = optProxy0->isChecked();
    txtproxy->setEnabled(usaProxy);
    TxtPorta->setEnabled(usaProxy);
}

bool FrmProxy::ControllaStato(quint32 &bit) const
{
    // Each call queries the interfaces and the proxy lookup again, so the answer follows changes
    // made while the dialog is open.
    return (StatoConnessioneInternet() & bit) != 0;
}

void FrmProxy::ImgOk_Click()
{
    // Only the proxy radio button is read: the system-settings choice is whatever is not the proxy
    // option.
    const SalvataggioProxy esito = RegolaSalvataggioProxy(optProxy0->isChecked(), txtproxy->text(), TxtPorta->text());
    if (esito.messaggio == 1) {
        MessageBox::show(QStringLiteral("Specificare una porta per il server Proxy"), MsgButtons::Ok, MsgIcon::Critical, titoloProxy);
        return;
    }
    if (esito.messaggio == 2) {
        MessageBox::show(QStringLiteral("Specificare un server Proxy"), MsgButtons::Ok, MsgIcon::Critical, titoloProxy);
        return;
    }
    // Both values in one write: a proxy without its port, or the other way round, is never stored.
    if (const FileWrite::Result salvato =
            SalvaImpostazioni({{QStringLiteral("Proxy"), esito.proxy}, {QStringLiteral("Porta"), esito.porta}});
        !salvato) {
        // The dialog stays open after a failed write, so the user can try again or leave with
        // Esci.
        AvvisaImpostazioniNonSalvate(salvato);
        return;
    }
    accept();
}

// The two tests are independent: both messages can appear one after the other, and when neither
// bit is set nothing is shown.
void FrmProxy::CmdControlla_Click()
{
    quint32 modem = ConnessioneModem;
    if (ControllaStato(modem))
        MessageBox::show(QStringLiteral("La connessione ad Internet avviene tramite Modem."), MsgButtons::Ok,
                         MsgIcon::Information, titoloVerifica);
    quint32 proxy = ConnessioneProxy;
    if (ControllaStato(proxy))
        MessageBox::show(QStringLiteral("La connessione ad Internet avviene tramite un Server Proxy. "), MsgButtons::Ok,
                         MsgIcon::Information, titoloVerifica);
}

void FrmProxy::keyPressEvent(QKeyEvent *evento)
{
    // A key that Kit::TastoAiuto reports as handled goes no further; every other key, Escape
    // included, gets QDialog's usual handling.
    if (!Kit::TastoAiuto(evento, m_contestoAiuto))
        QDialog::keyPressEvent(evento);
}
