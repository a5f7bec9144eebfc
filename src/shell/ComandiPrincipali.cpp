/*
 * Holds the main window's table of menu commands and small lookups over it. FinestreComandi
 * returns one shared object whose members the main-window commands test and then call to open
 * their windows. VociMenu lists the fifteen entries in display order, each with its button name,
 * caption label name, caption, status-bar hint, grid row and grid column. The helpers read that
 * table: one splits a caption into lines, one tells which commands need a selected application,
 * and one finds the hint for a button or label name.
 */
#include "shell/ComandiPrincipali.h"

#include <QRegularExpression>

// The object is a function-local static, built on the first call and shared by every later caller.
// A command that finds its member empty does not open a window.
ComandiPrincipali &FinestreComandi()
{
    static ComandiPrincipali comandi;
    return comandi;
}

const QList<VoceMenu> &VociMenu()
{
    // Built once on first use and returned by reference. The main window creates buttons and
    // captions in this order. It places the last two numbers of each entry as grid row (0 to 2)
    // and column (0 to 4).
    static const QList<VoceMenu> voci = {
        {QStringLiteral("cmdScaricoCorsi"), QStringLiteral("Label2"),
         QStringLiteral("Corsi Approvati e Finanziati Scarico  /  Aggiornamento"),
         QStringLiteral("Scarica i corsi finanziati dell'Operatore, da collegare agli interventi richiesti sull'azione III.G.06.01"),
         0, 0},
        {QStringLiteral("cmdSelDoma"), QStringLiteral("Label8"), QStringLiteral("Inserisci / Seleziona Domanda"),
         QStringLiteral("Inserimento/Cancellazione/Selezione Domanda da compilare"), 0, 1},
        {QStringLiteral("cmdAllega"), QStringLiteral("Label18"), QStringLiteral("Riepilogo dati della Domanda"),
         QStringLiteral("Riepilogo Dati Domanda"), 0, 2},
        {QStringLiteral("cmdOpe"), QStringLiteral("Label9"), QStringLiteral("Sezione 1     Scheda Operatore e Sede Legale"),
         QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Operatore proponente)"), 0, 3},
        // The Sezione 2 hint carries the Sezione 1 wording, as the program always showed it.
        {QStringLiteral("cmdCompo"), QStringLiteral("Label10"),
         QStringLiteral("Sezione 2                   Sedi Operative Interessate"),
         QStringLiteral("Compilazione Sezione 1 - Scheda Operatore (dati anagrafici Sede Legale)"), 0, 4},
        {QStringLiteral("cmdCorsi"), QStringLiteral("Label11"), QStringLiteral("Sezione 3 Corsi"),
         QStringLiteral("Compilazione schede Caratteristiche dei Corsi"), 1, 0},
        {QStringLiteral("cmdSpostaCorsi"), QStringLiteral("lblMenu"), QStringLiteral("Riassegnazione Corsi "),
         QStringLiteral("Riassegnazione Corsi"), 1, 1},
        {QStringLiteral("cmdStBozza"), QStringLiteral("Label12"), QStringLiteral("Stampa Bozza"),
         QStringLiteral("Stampa Bozza della Domanda in compilazione"), 1, 2},
        {QStringLiteral("cmdInvia1"), QStringLiteral("Label13"), QStringLiteral("Stampa Definitivo Invio Domanda"),
         QStringLiteral("Stampa del modulo di Domanda in forma definitiva e invio dati alla Provincia"), 1, 3},
        {QStringLiteral("cmdAggInst"), QStringLiteral("lblAggiorna"), QStringLiteral("Aggiorna base dati"),
         QStringLiteral("Aggiorna dati anagrafici operatori proponenti e sedi legali / aziende committenti dei corsi"), 1, 4},
        {QStringLiteral("cmdMailHelp"), QStringLiteral("Label20"), QStringLiteral("Contatta l'assistenza"),
         QStringLiteral("Avvia il programma di Posta Elettronica  per contattare l'Assistenza V.U.Q."), 2, 0},
        {QStringLiteral("cmdOpzioni"), QStringLiteral("Label21"), QStringLiteral("Opzioni"),
         QStringLiteral("Impostazioni grafiche schermata principale"), 2, 1},
        {QStringLiteral("cmdHelp"), QStringLiteral("Label14"), QStringLiteral("Aiuto (tasto F1)"),
         QStringLiteral("Aiuto contestuale in linea"), 2, 2},
        {QStringLiteral("cmdBackup"), QStringLiteral("Label16"), QStringLiteral("Salvataggio/ Recupero Dati"),
         QStringLiteral("Salvataggio/ Recupero Dati"), 2, 3},
        {QStringLiteral("cmdEsci"), QStringLiteral("Label15"), QStringLiteral("Esci"), QStringLiteral("Esci a Windows"), 2, 4},
    };
    return voci;
}

// Example: 'Sezione 1     Scheda Operatore e Sede Legale' becomes two lines, 'Sezione 1' and
// 'Scheda Operatore e Sede Legale'. The double spaces in 'Scarico  /  Aggiornamento' stay as they
// are, because only runs of three or more spaces break.
QString DidascaliaSuRighe(const QString &didascalia)
{
    static const QRegularExpression spazi(QStringLiteral(" {3,}"));
    // Trimming comes first, so trailing spaces such as the one after 'Riassegnazione Corsi ' never
    // become an empty last line.
    QString testo = didascalia.trimmed();
    testo.replace(spazi, QStringLiteral("\n"));
    return testo;
}

bool RichiedeDomandaCorrente(const QString &comando)
{
    // cmdSelDoma, cmdSpostaCorsi and the tool commands are not listed, so they run even when no
    // application number is set.
    static const QStringList conDomanda = {QStringLiteral("cmdAllega"), QStringLiteral("cmdOpe"),
                                           QStringLiteral("cmdCompo"), QStringLiteral("cmdCorsi"),
                                           QStringLiteral("cmdStBozza"), QStringLiteral("cmdInvia1"),
                                           QStringLiteral("cmdAggInst")};
    return conDomanda.contains(comando);
}

QString SuggerimentoComando(const QString &nome)
{
    // A match on either the button or its caption gives the same hint, and the first entry in
    // table order wins. An unknown name returns an empty string, which clears the hint panel.
    for (const VoceMenu &v : VociMenu())
        if (v.pulsante == nome || v.etichetta == nome)
            return v.suggerimento;
    return QString();
}
