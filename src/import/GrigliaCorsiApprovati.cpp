/*
 * Defines the 57 columns of the approved-course grid as (recordset field, heading) pairs in two
 * orders. It builds the grid from the headings and fills it from the recordset by the fields.
 * Creation and filling read the same list for the same order, so column i of the grid holds field
 * i. A grid must therefore be created and filled with the same OrdineColonne.
 */
#include "import/GrigliaCorsiApprovati.h"

#include "ground/Sez1Griglia.h"
#include "ground/WindowKit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>

// Each order's list is built once, on the first call, into a function-local static. The returned
// reference stays valid for the whole run, and later calls build nothing.
const QList<QPair<QString, QString>> &ColonneCorsiApprovati(OrdineColonne ordine)
{
    using C = QPair<QString, QString>;
    // picker selects the variant. The picker heads ProgrAccorp as "Progr.Accorp." and puts
    // TipoConv last under "Tipo Rapporto". Otherwise the field name is its own heading and
    // TipoConv goes in at index 46.
    auto tutte = [](bool picker) {
        QList<C> c = {
            {"IdAttivita", "IdAttivita"},
            {"IdCorsoPrincipale", "IdCorsoPrincipale"},
            {"GrupOpe", "GrupOpe"},
            {"Operatore", "Operatore"},
            {"ProgrAttivita", QString::fromUtf8("Progr.Attività")},
            {"AnnoInizio", "AnnoInizio"},
            {"ProgrAccorp", picker ? QStringLiteral("Progr.Accorp.") : QStringLiteral("ProgrAccorp")},
            {"CodDiret", "CodDiret"},
            {"AnnGest", "AnnGest"},
            {"DenCorso", "Denom. Corso"},
            {"Componente", "Comp.Resp."},
            {"CorsiCompo.Denominazione", ""},
            {"QryCompo.TipoCompo", "Tipo Comp."},
            {"Descrizione", "Descrizione"},
            {"QryCompo.CodComune", "QryCompo.CodComune"},
            {"QryCompo.QryComuniProv.Denominazione", "Comune"},
            {"QryCompo.SIGPROV", "SiglaProv"},
            {"QryCompo.Cap", "QryCompo.Cap"},
            {"QryCompo.Indirizzo", "Indirizzo"},
            {"SedeOcca", "Sede Occ."},
            {"CorsiSediOcc.Denominazione", ""},
            {"QrySediOccUtil.TipoCompo", "QrySediOccUtil.TipoCompo"},
            {"QrySediOccUtil.CodComune", "QrySediOccUtil.CodComune"},
            {"QrySediOccUtil.QryComuniProv.Denominazione", "QrySediOccUtil.QryComuniProv.Denominazione"},
            {"QrySediOccUtil.SIGPROV", "QrySediOccUtil.SIGPROV"},
            {"QrySediOccUtil.Cap", "QrySediOccUtil.Cap"},
            {"QrySediOccUtil.Indirizzo", "QrySediOccUtil.Indirizzo"},
            {"CodQualif", "CodQualif"},
            {"CodObiettiv_Rif", "CodObiettiv_Rif"},
            {"CodObiet", "CodObiet"},
            {"CodAsse", "CodAsse"},
            {"CodSubAsse", "CodSubAsse"},
            {"LineaIntervento", "LineaIntervento"},
            {"CodScol", "CodScol"},
            {"CodSetto", "CodSetto"},
            {"AnnoSetto", "AnnoSetto"},
            {"CodComp", "CodComp"},
            {"AnnoComp", "AnnoComp"},
            {"CodPerc", "CodPerc"},
            {"CodOra", "CodOra"},
            {"CodCert", "CodCert"},
            {"DurataAnnOre", "Ore Annuali"},
            {"NumAll", "NumAll"},
            {"TotIter", "Tot. Ore Iter"},
            {"Durata", "Durata Anni"},
            {"Stato", "Stato"},
            {"NumConv", "NumConv"},
            {"Conv_PT_IpAddress", "Conv_PT_IpAddress"},
            {"Conv_NumPratica", "Conv_NumPratica"},
            {"NumPratica", "NumPratica"},
            {"ProvviProgAtt", "Progr.Att. provvisorio"},
            {"ProvviProgAcc", "ProvviProgAcc"},
            {"Dom_NumPratica", "Dom_NumPratica"},
            {"Dom_ChiaveUtente", "Dom_ChiaveUtente"},
            {"StatoAvanzamento", "StatoAvanzamento"},
            {"PROV", "PROV"},
        };
        // The picker ends with the relation type; the downloaded list has it right after Stato.
        if (picker)
            c.append(C(QStringLiteral("TipoConv"), QStringLiteral("Tipo Rapporto")));
        else
            c.insert(46, C(QStringLiteral("TipoConv"), QStringLiteral("TipoConv")));
        // The initializer's 56 pairs plus TipoConv give the 57 columns. Stato sits at index 45, so
        // the insert at 46 lands right after it.
        return c;
    };
    static const QList<C> picker = tutte(true);
    static const QList<C> scaricati = tutte(false);
    return ordine == OrdineColonne::Picker ? picker : scaricati;
}

QTableWidget *CreaGrigliaCorsi(QWidget *padre, OrdineColonne ordine)
{
    const auto &colonne = ColonneCorsiApprovati(ordine);
    QStringList intestazioni;
    // Headings follow the list order. The two Denominazione fields have an empty heading, so their
    // columns show none.
    for (const auto &c : colonne)
        intestazioni << c.second;
    auto *g = Kit::Griglia(padre, "GrdCorsi", intestazioni);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return g;
}

void RiempiGrigliaCorsi(QTableWidget *griglia, Recordset &rs, OrdineColonne ordine)
{
    QStringList campi;
    for (const auto &c : ColonneCorsiApprovati(ordine))
        campi << c.first;
    // Fields are passed in the same order as the headings of CreaGrigliaCorsi, so each value lands
    // under its own heading.
    RiempiGrigliaDa(griglia, rs, campi);
    griglia->resizeColumnsToContents();
    // The course name would take the whole width: it gets a readable one.
    const int denominazione = campi.indexOf(QStringLiteral("DenCorso"));
    // Example: a column sized by its contents to 500 pixels is cut to 320, while one of 200 keeps
    // its width.
    if (griglia->columnWidth(denominazione) > 320)
        griglia->setColumnWidth(denominazione, 320);
}
