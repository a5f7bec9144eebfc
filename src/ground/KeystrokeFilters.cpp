#include "ground/KeystrokeFilters.h"

#include "platform/Encoding.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <utility>

namespace {

const int kBackspace = 8;
const int kEnter = 13;
int beeps = 0;

void beep()
{
    ++beeps;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

void refuse(const QString &title)
{
    beep();
    MessageBox::show(QStringLiteral("Carattere non numerico"), MsgButtons::Ok, MsgIcon::Information, title);
}

class KeyFilter : public QObject
{
public:
    KeyFilter(QObject *parent, FiltroTasto filtro) : QObject(parent), m_filtro(filtro) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_replaying)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Editing shortcuts are commands, not typed characters: no filter refuses them.
        for (QKeySequence::StandardKey comando : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                                  QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
            if (key->matches(comando))
                return false;
        const int code = CodiceTasto(key);
        if (code < 0)
            return false;
        const int result = m_filtro(code);
        if (result == code)
            return false;
        if (result != 0) {
            // Type the replacement character in place of the key.
            const QChar c{char16_t(result)};
            const int qtKey = result < 256 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
            QKeyEvent replaced(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(c));
            m_replaying = true;
            QCoreApplication::sendEvent(watched, &replaced);
            m_replaying = false;
        }
        return true;
    }

private:
    FiltroTasto m_filtro;
    bool m_replaying = false;
};

// The code-page rule of a one-line box. The box itself undoes an edit its validator finds invalid, before
// any signal of the edit: what the window connects to the box never sees a refused character.
class CodicePagina : public QValidator
{
public:
    CodicePagina(QLineEdit *casella, ACapo aCapo)
        : QValidator(casella), m_casella(casella), m_accettato(casella->text()), m_aCapo(aCapo)
    {
        connect(casella, &QLineEdit::textChanged, this, [this](const QString &testo) { m_accettato = testo; });
        connect(casella, &QLineEdit::inputRejected, this, &CodicePagina::rifiutato);
    }

    State validate(QString &testo, int &) const override
    {
        // A value set by the window clears the box's undo history; only an edit of the user leaves one.
        if (!m_casella->isUndoAvailable())
            return Acceptable;
        // Characters that were already there (a value stored by an earlier version) do not stop the editing.
        QString nuovi;
        QString fuori = Encoding::notAllowed(testo);
        if (m_aCapo == ACapo::DaPulire)
            fuori.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        for (qsizetype i = 0; i < fuori.size(); ++i) {
            const qsizetype lunghezza = fuori.at(i).isHighSurrogate() && i + 1 < fuori.size() ? 2 : 1;
            const QStringView carattere = QStringView(fuori).mid(i, lunghezza);
            if (testo.count(carattere) > m_accettato.count(carattere))
                nuovi += carattere;
            i += lunghezza - 1;
        }
        if (nuovi.isEmpty())
            return Acceptable;
        m_rifiutati = nuovi;
        return Invalid;
    }

    void impostaACapo(ACapo aCapo) { m_aCapo = aCapo; }

private:
    // Told once the edit is over: a box shown in the middle of it would let the window see the refused text.
    void rifiutato()
    {
        if (m_rifiutati.isEmpty() || m_avvisoInAttesa)
            return;
        m_avvisoInAttesa = true;
        QTimer::singleShot(0, this, [this] {
            m_avvisoInAttesa = false;
            beep();
            SegnalaCaratteriNonAmmessi(std::exchange(m_rifiutati, QString()));
        });
    }

    QLineEdit *m_casella;
    QString m_accettato;
    mutable QString m_rifiutati;
    bool m_avvisoInAttesa = false;
    ACapo m_aCapo;
};

}

bool SegnalaCaratteriNonAmmessi(const QString &testo)
{
    const QString fuori = Encoding::notAllowed(testo);
    if (fuori.isEmpty())
        return false;
    const bool uno = fuori.toUcs4().size() == 1;
    const QString perche = QStringLiteral(": il dato non potrebbe essere salvato o trasmesso alla Regione così come è "
                                          "scritto.");
    MessageBox::show(uno ? QStringLiteral("Il carattere ") + Encoding::characterNames(fuori) + QStringLiteral(" non è ammesso") + perche
                         : QStringLiteral("I caratteri ") + Encoding::characterNames(fuori) + QStringLiteral(" non sono ammessi") + perche,
                     MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Carattere non ammesso"));
    return true;
}

void SoloCodicePagina(QWidget *casella, ACapo aCapo)
{
    auto *riga = qobject_cast<QLineEdit *>(casella);
    if (auto *combo = qobject_cast<QComboBox *>(casella))
        riga = combo->lineEdit();
    if (!riga)
        return;
    if (auto *regola = dynamic_cast<CodicePagina *>(const_cast<QValidator *>(riga->validator())))
        regola->impostaACapo(aCapo);
    else if (!riga->validator())
        riga->setValidator(new CodicePagina(riga, aCapo));
}

bool ControllaCodicePagina(QLineEdit *casella)
{
    if (!SegnalaCaratteriNonAmmessi(casella->text()))
        return true;
    casella->setFocus();
    return false;
}

int SoloMaiuscole(int codice)
{
    if (codice <= 0 || codice > 0xFFFF)
        return codice;
    const QChar c{char16_t(codice)};
    if (!c.isLetter())
        return codice;
    // Capitals within the code page: µ stays µ, where Unicode's capital would be stored as '?'.
    return Encoding::toUpperWin1252(QString(c)).at(0).unicode();
}

int SoloNumeriDecimali(int codice)
{
    if (isDigit(codice) || codice == ',' || codice == kBackspace)
        return codice;
    if (codice == '.')
        return ',';
    if (codice == kEnter)
        return 0;
    refuse(QStringLiteral("Campo Numerico"));
    return 0;
}

int SoloNumeriInteri(int codice)
{
    if (isDigit(codice) || codice == kBackspace)
        return codice;
    if (codice == kEnter)
        return 0;
    refuse(QStringLiteral("Campo Numerico Intero"));
    return 0;
}

int CodiceTasto(const QKeyEvent *evento)
{
    const int key = evento->key();
    if (key == Qt::Key_Backspace)
        return kBackspace;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return kEnter;
    const Qt::KeyboardModifiers mods = evento->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = evento->text();
    if (text.isEmpty() || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab
        || key == Qt::Key_Delete)
        return -1;
    return text.at(0).unicode();
}

void InstallaFiltroTasti(QWidget *casella, FiltroTasto filtro)
{
    if (!casella || !filtro)
        return;
    auto *f = new KeyFilter(casella, filtro);
    casella->installEventFilter(f);
    // An editable combo box hands its keys to its line edit, which may also have the focus itself.
    if (auto *combo = qobject_cast<QComboBox *>(casella)) {
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(f);
    }
}

int ContaSegnaliAcustici()
{
    return beeps;
}
