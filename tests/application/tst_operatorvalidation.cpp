// Rules of the Sez. 1 windows that need no widget: validation order and messages, unchanged-checks,
// the values a save writes, field completion and the cleaning of free texts.
#include "TestDatabase.h"
#include "application/Sez1Logica.h"
#include "application/Sez1Salvataggio.h"
#include "ground/CorsiDB.h"

#include <QtTest>

namespace {

// A window that passes every rule.
DatiSez1 valido()
{
    DatiSez1 d;
    d.grupOpe = "A";
    d.operatore = "12";
    d.denomi = "ENTE DI PROVA";
    // Both combo texts are built with the same item formatters the window uses, so the codes saved
    // from them are "01" and 1, as valoriSalvati checks.
    d.tipoOper = VoceTipoOper("01", "ENTE");
    d.corrispondenza = VoceCorrispondenza(1, "ENTE DI PROVA", "SL", "VIA ROMA 1");
    d.legNome = "ROSSI MARIO";
    d.comLeg = "TORINO";
    d.provLeg = "TO";
    // The birth date 15/04/1960 is a real day with a year above 1900, so neither part of rule 8
    // fires.
    d.ggLeg = "15";
    d.mmLeg = "04";
    d.aaaaLeg = "1960";
    return d;
}

// The application row of valido() with activity 47, written as the registry loader and the insertion
// leave it (empty texts "", numbers as numbers) and read back the way the window loads it.
RigaSez1 rigaCaricata()
{
    // The connection is closed before returning, while cartella still holds the database file;
    // only the row that was read leaves the function.
    TestProgramFolder cartella;
    // Texts are '' rather than NULL, except ContDesBanca. Operatore, Corrispondenza and AttEcono
    // are numbers. Together with valido() plus activity 47, this row must compare as unchanged,
    // which the "same" row of nessunaModifica relies on.
    const QString db = TestDatabase::create(cartella, QStringLiteral(
        "INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, DenominazioneOP, TipoOper, Corrispondenza, LegNome, "
        "LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ContIBAN, ContDesBanca, ContAge, ContIndirAge, "
        "ContNumCC, ContIntCC, ProvCCIAA, CodCCIAA, AnnoCCIAA, AttEcono) VALUES (100, 'A', 12, '888', 'ENTE DI PROVA', "
        "'01', 1, 'ROSSI MARIO', 'TORINO', 'TO', '15', '04', '1960', '', NULL, '', '', '', '', '', '', '', 47);"));
    Connection c;
    c.open(db, TestDatabase::password());
    // The single placeholder is bound to 100, the NumDoma inserted above.
    const RigaSez1 r = LeggiRigaCompleta(c, QStringLiteral("SELECT * FROM Domande WHERE NumDoma = ?"), {100});
    c.close();
    return r;
}

// Builds an in-memory row from the column/value pairs that a save of d would write, so
// TestoColonna and ValoreColonna can inspect the saved values without a database.
RigaSez1 rigaDi(const DatiSez1 &d)
{
    RigaSez1 r;
    for (const auto &v : ValoriDomande(d))
        r.insert(v.first, v.second);
    return r;
}

}

class TestOperatorValidation : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the case that regole() applies to valido() and the rule expected to fire (0
    // for none). It also gives the message, title, field to focus and tab index (-1 for none) that
    // the result must carry. Rules 4 and 5 carry the title "Verifica Dati" with a capital D; the
    // others carry "Verifica dati".
    void regole_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("regola");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("scheda");

        const QString vd = "Verifica dati";
        QTest::newRow("valid") << "" << 0 << "" << "" << "" << -1;
        // Rule 1 fires on an entirely empty window, so the name is checked before every other
        // field.
        QTest::newRow("1 name first") << "nome" << 1 << "Inserire denominazione operatore" << vd << "txtDenomi" << 0;
        QTest::newRow("2 correspondence") << "corr" << 2 << "Inserire il componente responsabile della corrispondenza"
                                          << vd << "cmbCorrispondenza" << 0;
        QTest::newRow("3 representative") << "leg" << 3 << "Inserire il legale rappresentante" << vd << "txtLegNome" << 0;
        QTest::newRow("4 province") << "prov" << 4 << "Inserire la provincia di nascita del legale rappresentante"
                                    << "Verifica Dati" << "txtProvLeg" << 0;
        // With the province box disabled, an empty province is accepted, so rule 4 depends on
        // provLegAbilitata.
        QTest::newRow("4 foreign passes") << "estero" << 0 << "" << "" << "" << -1;
        QTest::newRow("5 birthplace") << "comune" << 5 << "Inserire il comune di nascita del legale rappresentante"
                                      << "Verifica Dati" << "txtcomleg" << 0;
        // Only the CCIAA code is filled. A partly filled CCIAA group stops at rule 6 and focuses
        // the province box on tab 1.
        QTest::newRow("6 cciaa group") << "cc" << 6 << "Inserire tutti i dati relativi alla CCIAA" << vd << "txtProvCC" << 1;
        QTest::newRow("7 cciaa 1900") << "cc1900" << 7
                                      << "Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900" << vd
                                      << "txtAnnCC" << 1;
        QTest::newRow("7 cciaa 1901") << "cc1901" << 0 << "" << "" << "" << -1;
        // The text "1900,5" must be refused by rule 7, just like the whole year 1900.
        QTest::newRow("7 cciaa 1900,5 reads the even 1900") << "cc1900,5" << 7
                                                            << "Anno di iscrizione CCIAA non valido: deve essere "
                                                               "maggiore di 1900"
                                                            << vd << "txtAnnCC" << 1;
        // "2e3" would be 2000 in exponent notation, yet the rule still fires, so a year written
        // that way is not accepted.
        QTest::newRow("7 cciaa exponent") << "cc2e3" << 7
                                          << "Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900" << vd
                                          << "txtAnnCC" << 1;
        QTest::newRow("7 cciaa commas") << "ccvirgole" << 7
                                        << "Anno di iscrizione CCIAA non valido: deve essere maggiore di 1900" << vd
                                        << "txtAnnCC" << 1;
        // An entirely empty birth date passes, while a date missing only its day fails with rule
        // 8a.
        QTest::newRow("8 empty date") << "nodata" << 0 << "" << "" << "" << -1;
        QTest::newRow("8a 31 april") << "31apr" << 8 << "Data di nascita del legale\r\nrappresentante non valida" << vd
                                     << "txtGGLeg" << 0;
        QTest::newRow("8a missing day") << "nogiorno" << 8 << "Data di nascita del legale\r\nrappresentante non valida"
                                        << vd << "txtGGLeg" << 0;
        // A two-digit year is not widened to a century, so "60" fails the year check of rule 8b.
        QTest::newRow("8b two-digit year")
            << "anno60" << 8
            << "Data di nascita del legale\r\nrappresentante non valida: l'anno di nascita deve essere maggiore di 1900" << vd
            << "txtGGLeg" << 0;
        // The rows for 8b, 9b and 11 pin the boundary: 1900 fails and 1901 passes.
        QTest::newRow("8b birth year 1900")
            << "leg1900" << 8
            << "Data di nascita del legale\r\nrappresentante non valida: l'anno di nascita deve essere maggiore di 1900" << vd
            << "txtGGLeg" << 0;
        QTest::newRow("8b birth year 1901") << "leg1901" << 0 << "" << "" << "" << -1;
        // Rule 9 focuses the day box for an impossible date and the year box for a year of 1900 or
        // less. The 9a message ends with a space.
        QTest::newRow("9a previous date") << "prec31apr" << 9 << "Data domanda precedente non valida " << vd << "txtGGPrece" << 1;
        QTest::newRow("9b previous year") << "precanno" << 9
                                          << "Data domanda precedente non valida: l'anno deve essere maggiore di 1900" << vd
                                          << "txtAAAAPrece" << 1;
        QTest::newRow("9b previous year 1900")
            << "prec1900" << 9 << "Data domanda precedente non valida: l'anno deve essere maggiore di 1900" << vd
            << "txtAAAAPrece" << 1;
        QTest::newRow("9b previous year 1901") << "prec1901" << 0 << "" << "" << "" << -1;
        // Rule 10 has no field to focus and no tab, so campo is empty and scheda is -1.
        QTest::newRow("10 partial previous")
            << "solodirettiva" << 10
            << "Per i dati riguardanti l'eventuale domanda precedente è obbligatorio\r\ncompilare tutti i campi o non "
               "compilarne nessuno."
            << vd << "" << -1;
        // Rule 11 is reached only when the previous-application group is complete.
        QTest::newRow("11 directive year") << "direttiva1900" << 11
                                           << "Anno Gestione della Direttiva su cui è stata presentata la domanda "
                                              "precedente non valido: deve essere maggiore di 1900"
                                           << vd << "txtAnnoDirettiva" << 1;
        QTest::newRow("11 directive year 1901") << "direttiva1901" << 0 << "" << "" << "" << -1;
        QTest::newRow("previous complete") << "preccompleta" << 0 << "" << "" << "" << -1;
        // Bad previous-application values are ignored while that frame is hidden.
        QTest::newRow("hidden frame skips its rules") << "nascosto" << 0 << "" << "" << "" << -1;
    }

    void regole()
    {
        QFETCH(QString, caso);
        QFETCH(int, regola);
        DatiSez1 d = valido();
        // The previous-application frame is visible in every case except "nascosto", so its rules
        // apply.
        d.precedenteVisibile = true;
        // Fills the whole previous-application group with valid values: the date 01/02/2001, the
        // region item, the directive and the directive year 2001. The cases then spoil one field.
        auto precedente = [&d] {
            d.domPrece = "123";
            d.ggPrece = "01";
            d.mmPrece = "02";
            d.aaaaPrece = "2001";
            d.domProv = VoceRegioneDomProv;
            d.direttiva = "DIRETTIVA";
            d.annoDirettiva = "2001";
        };
        if (caso == "nome") {
            d = DatiSez1(); // everything missing: the name is asked first
            // The fresh DatiSez1 is made visible again, so the missing name alone decides the
            // outcome.
            d.precedenteVisibile = true;
        } else if (caso == "corr") {
            d.corrispondenza.clear();
        } else if (caso == "leg") {
            d.legNome.clear();
        } else if (caso == "prov") {
            d.provLeg.clear();
        } else if (caso == "estero") {
            d.provLeg.clear();
            d.provLegAbilitata = false;
        } else if (caso == "comune") {
            d.comLeg.clear();
        } else if (caso == "cc") {
            // The exact "cc" case is handled before the startsWith branch, which would otherwise
            // take it and leave annCC empty.
            d.codCC = "1234";
        } else if (caso.startsWith("cc")) {
            d.provCC = "TO";
            d.codCC = "1234";
            // mid(2) drops the "cc" prefix, so "cc1900,5" gives "1900,5" and "cc2e3" gives "2e3".
            // "ccvirgole" is mapped to ",," by hand.
            d.annCC = caso == "ccvirgole" ? QString(",,") : caso.mid(2);
        } else if (caso == "nodata") {
            d.ggLeg.clear();
            d.mmLeg.clear();
            d.aaaaLeg.clear();
        } else if (caso == "31apr") {
            d.ggLeg = "31";
        } else if (caso == "nogiorno") {
            d.ggLeg.clear();
        } else if (caso == "anno60") {
            d.aaaaLeg = "60";
        } else if (caso == "leg1900" || caso == "leg1901") {
            // mid(3) drops "leg", leaving "1900" or "1901". Below, mid(4) drops "prec" and mid(9)
            // drops "direttiva" in the same way.
            d.aaaaLeg = caso.mid(3);
        } else if (caso == "prec1900" || caso == "prec1901") {
            precedente();
            d.aaaaPrece = caso.mid(4);
        } else if (caso == "prec31apr") {
            precedente();
            // 31/04/2001 does not exist, which trips rule 9a.
            d.ggPrece = "31";
            d.mmPrece = "04";
        } else if (caso == "precanno") {
            precedente();
            d.aaaaPrece = "99";
        } else if (caso == "solodirettiva") {
            // Without precedente() only the directive year is set, so the group is partial and
            // rule 10 fires before rule 11 could judge 1800.
            d.annoDirettiva = "1800";
        } else if (caso == "direttiva1900" || caso == "direttiva1901") {
            precedente();
            d.annoDirettiva = caso.mid(9);
        } else if (caso == "preccompleta") {
            precedente();
        } else if (caso == "nascosto") {
            // These values would break rules 9 and 10, but with precedenteVisibile false the check
            // skips them.
            d.annoDirettiva = "1800";
            d.ggPrece = "31";
            d.precedenteVisibile = false;
        }

        const EsitoControllo e = ControllaDatiSez1(d);
        // A window is valid exactly when no rule number is returned. The remaining fields are
        // compared only when a rule fired.
        QCOMPARE(e.valido, regola == 0);
        QCOMPARE(e.regola, regola);
        if (regola) {
            QTEST(e.messaggio, "messaggio");
            QTEST(e.titolo, "titolo");
            QTEST(e.campo, "campo");
            QTEST(e.scheda, "scheda");
            // obbligatorio is expected true for rules 1 to 3 (name, correspondence,
            // representative) and false from rule 4 on.
            QCOMPARE(e.obbligatorio, regola <= 3);
        }
    }

    // DataValidaGMA accepts a one-digit day and month and applies the leap-year rule: 29/02/2000
    // passes and 29/02/1999 does not. It refuses month 13, a comma in the day and an empty year.
    void dateEAnni_data()
    {
        QTest::addColumn<QString>("gg");
        QTest::addColumn<QString>("mm");
        QTest::addColumn<QString>("aaaa");
        QTest::addColumn<bool>("valida");
        QTest::newRow("plain") << "15" << "04" << "1960" << true;
        QTest::newRow("one digit") << "5" << "4" << "1960" << true;
        QTest::newRow("29 feb leap") << "29" << "02" << "2000" << true;
        QTest::newRow("29 feb") << "29" << "02" << "1999" << false;
        QTest::newRow("month 13") << "01" << "13" << "1999" << false;
        QTest::newRow("comma") << "1," << "02" << "1999" << false;
        QTest::newRow("empty year") << "01" << "02" << "" << false;
    }
    void dateEAnni()
    {
        QFETCH(QString, gg);
        QFETCH(QString, mm);
        QFETCH(QString, aaaa);
        QTEST(DataValidaGMA(gg, mm, aaaa), "valida");
    }

    // ZeroIniziale puts "0" before any one-character text, even ",". Empty text stays empty, and
    // two characters are left as they are.
    void zeroIniziale()
    {
        QCOMPARE(ZeroIniziale("5"), QString("05"));
        QCOMPARE(ZeroIniziale(","), QString("0,"));
        QCOMPARE(ZeroIniziale(""), QString(""));
        QCOMPARE(ZeroIniziale("12"), QString("12"));
    }

    void pulizia()
    {
        // Each "#" becomes "SHARP", and each CR and each LF becomes one space, so "\r\n" turns
        // into two spaces.
        QCOMPARE(PulisciTestoRecord("BANCA #1"), QString("BANCA SHARP1"));
        QCOMPARE(PulisciTestoRecord("A\r\nB\nC"), QString("A  B C"));
        QVERIFY(ContieneCaratteriRecord("x#"));
        QVERIFY(!ContieneCaratteriRecord("x"));
        // The save never writes a delimiter nor a text longer than its column.
        DatiSez1 d = valido();
        d.contAge = "1#";
        d.direttiva = "D#1";
        const RigaSez1 r = rigaDi(d);
        // "1#" cleans to "1SHARP", six characters, and is cut to "1SHAR". "D#1" cleans to
        // "DSHARP1" and is written whole.
        QCOMPARE(TestoColonna(r, "ContAge"), QString("1SHAR"));
        QCOMPARE(TestoColonna(r, "Direttiva"), QString("DSHARP1"));
    }

    void voci()
    {
        // VoceCorrispondenza right-aligns the code in five characters, keeps 35 characters of a
        // 40-character name and appends " - SL - VIA". VoceAttEcono right-aligns the activity in
        // three characters.
        QCOMPARE(VoceCorrispondenza(7, QString(40, 'X'), "SL", "VIA"), QString("    7 - ") + QString(35, 'X') + " - SL - VIA");
        QCOMPARE(VoceAttEcono(47, "COMMERCIO"), QString(" 47 - COMMERCIO"));
        // CodiceVoce returns the code before the first separator without its padding. It returns a
        // null QString for empty text and VoceRegioneDomProv unchanged.
        QCOMPARE(CodiceVoce("    7 - A - SL - VIA"), QString("7"));
        QCOMPARE(CodiceVoce(""), QString());
        QCOMPARE(CodiceVoce(VoceRegioneDomProv), VoceRegioneDomProv);
    }

    void valoriSalvati()
    {
        DatiSez1 d = valido();
        d.aEco = VoceAttEcono(47, "COMMERCIO");
        d.domProv = VoceRegioneDomProv;
        const ValoriRiga dom = ValoriDomande(d);
        const ValoriRiga ope = ValoriCorsiOper(d);
        // ValoriDomande yields 28 column/value pairs, from GrupOpe to AnnoDirettiva.
        // ValoriCorsiOper yields 21, with Denominazione third and AttEcono last.
        QCOMPARE(dom.size(), 28);
        QCOMPARE(ope.size(), 21);
        QCOMPARE(dom.first().first, QString("GrupOpe"));
        QCOMPARE(dom.last().first, QString("AnnoDirettiva"));
        QCOMPARE(ope.at(2).first, QString("Denominazione"));
        QCOMPARE(ope.last().first, QString("AttEcono"));
        const RigaSez1 r = rigaDi(d);
        // Operator, correspondence and activity are saved as numbers taken from their items, while
        // TipoOper is saved as its code text.
        QCOMPARE(ValoreColonna(r, "operatore").toLongLong(), 12LL);
        QCOMPARE(ValoreColonna(r, "Corrispondenza").toInt(), 1);
        QCOMPARE(ValoreColonna(r, "AttEcono").toInt(), 47);
        QCOMPARE(TestoColonna(r, "TipoOper"), QString("01"));
        QCOMPARE(TestoColonna(r, "DomProv"), VoceRegioneDomProv);
        d.aEco.clear();
        // A blank activity combo is saved as 0.
        QCOMPARE(ValoreColonna(rigaDi(d), "AttEcono").toInt(), 0);
    }

    // Each row changes either the loaded row r or the window data d, and states whether
    // NessunaModificaSez1 must still see no change.
    void nessunaModifica_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("invariato");
        QTest::newRow("same") << "" << true;
        // A Null column matches an empty box, but text typed into it counts as a change.
        QTest::newRow("null bank field left empty") << "nullvuoto" << true;
        QTest::newRow("typed into null bank field") << "nulldigitato" << false;
        // A correspondence stored as 0 or as Null matches a blank combo; a different item is a
        // change.
        QTest::newRow("correspondence 0 with blank") << "corr0" << true;
        QTest::newRow("correspondence null with blank") << "corrnull" << true;
        QTest::newRow("correspondence changed") << "corraltro" << false;
        // Activity 0 matches only a blank combo, so the item " 47 - COMMERCIO" against 0 is a
        // change.
        QTest::newRow("activity 0 with blank") << "att0" << true;
        QTest::newRow("activity 0 with item") << "att0voce" << false;
        QTest::newRow("domprov empty text") << "domprovvuoto" << true;
        QTest::newRow("domprov chosen") << "domprovscelto" << false;
        // A stored "5" against a shown "05" is a change, because the stored day is not padded
        // before comparing.
        QTest::newRow("day completed") << "giorno" << false;
        // TipoOper is compared without regard to case: "ef" against "EF" is unchanged, while "ef"
        // against "EG" is a change.
        QTest::newRow("operator type stored in another case") << "tipominuscolo" << true;
        QTest::newRow("operator type changed") << "tipoaltro" << false;
    }
    void nessunaModifica()
    {
        QFETCH(QString, caso);
        DatiSez1 d = valido();
        // d matches the row that rigaCaricata loads, activity 47 included, so the blank case must
        // compare as unchanged.
        d.aEco = VoceAttEcono(47, "COMMERCIO");
        RigaSez1 r = rigaCaricata();
        // Guards against a failed load, which would leave nothing to compare.
        QVERIFY(!r.isEmpty());
        if (caso == "nullvuoto") {
            r.insert("ContDesBanca", QVariant());
        } else if (caso == "nulldigitato") {
            r.insert("ContDesBanca", QVariant());
            d.desBanca = "BANCA";
        } else if (caso == "corr0" || caso == "corrnull") {
            r.insert("Corrispondenza", caso == "corr0" ? QVariant(0) : QVariant());
            d.corrispondenza.clear();
        } else if (caso == "corraltro") {
            d.corrispondenza = VoceCorrispondenza(2, "ALTRA", "SO", "VIA");
        } else if (caso == "att0" || caso == "att0voce") {
            r.insert("AttEcono", 0);
            if (caso == "att0")
                d.aEco.clear();
        } else if (caso == "domprovvuoto") {
            r.insert("DomProv", QString(""));
        } else if (caso == "domprovscelto") {
            d.domProv = VoceRegioneDomProv;
        } else if (caso == "tipominuscolo" || caso == "tipoaltro") {
            r.insert("TipoOper", QString("ef"));
            d.tipoOper = VoceTipoOper(caso == "tipominuscolo" ? "EF" : "EG", "ENTE");
        } else if (caso == "giorno") {
            r.insert("LegGGNasc", "5");
            d.ggLeg = "05";
        }
        QTEST(NessunaModificaSez1(d, r), "invariato");
    }

    // An address passes with exactly one "@" that is not first, followed by a dot that is not
    // last. "a@.it" passes even with nothing between the two.
    void email_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<bool>("valido");
        QTest::newRow("plain") << "a@b.it" << true;
        QTest::newRow("dot after at") << "a@.it" << true;
        QTest::newRow("ends in dot") << "a@b." << false;
        QTest::newRow("starts with at") << "@b.it" << false;
        QTest::newRow("no dot after at") << "a.b@it" << false;
        QTest::newRow("two at") << "a@b@c.it" << false;
        QTest::newRow("no at") << "ab.it" << false;
    }
    void email()
    {
        QFETCH(QString, indirizzo);
        QTEST(VerificaFormatoEmail(indirizzo), "valido");
    }

    // Checks the legal-seat rules in order: the name, a four-character C.A.P., a C.A.P. without
    // municipality, then the e-mail format. The title is always "Verifica Dati".
    void sedeLegale_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("regola");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("campo");
        QTest::newRow("valid") << "" << 0 << "" << "";
        QTest::newRow("no name") << "nome" << 1 << "Inserire denominazione della Sede Legale" << "txtDenominazione";
        // With the component passed as null, rule 1 still fires on the name box, but with an empty
        // message.
        QTest::newRow("no name, null component") << "nomenull" << 1 << "" << "txtDenominazione";
        QTest::newRow("cap of four") << "cap4" << 2 << "C.A.P. non valido" << "txtCap";
        QTest::newRow("cap without town") << "capcomune" << 3
                                          << "Indicare, oltre al C.A.P., anche il comune, oppure cancellare il C.A.P."
                                          << "txtComDes";
        // An empty C.A.P. together with an empty municipality skips rules 2 and 3.
        QTest::newRow("empty cap skips") << "nocap" << 0 << "" << "";
        QTest::newRow("email") << "email" << 4 << "Il formato dell'indirizzo di posta elettronica non è corretto."
                               << "txtPostaElettronica";
    }
    void sedeLegale()
    {
        QFETCH(QString, caso);
        QFETCH(int, regola);
        DatiSedeLeg d;
        d.componente = "1";
        d.denominazione = "ENTE";
        d.comDes = "TORINO";
        d.cap = "10100";
        d.email = "a@b.it";
        // nonNullo becomes the second argument of ControllaDatiSedeLeg; only "nomenull" passes
        // false.
        bool nonNullo = true;
        if (caso.startsWith("nome"))
            d.denominazione.clear();
        if (caso == "nomenull")
            nonNullo = false;
        if (caso == "cap4")
            d.cap = "1010";
        if (caso == "capcomune")
            d.comDes.clear();
        if (caso == "nocap") {
            d.cap.clear();
            d.comDes.clear();
        }
        if (caso == "email")
            d.email = "a@b";
        const EsitoControllo e = ControllaDatiSedeLeg(d, nonNullo);
        QCOMPARE(e.regola, regola);
        if (regola) {
            QTEST(e.messaggio, "messaggio");
            QTEST(e.campo, "campo");
            QCOMPARE(e.titolo, QString("Verifica Dati"));
        }
    }

    void sedeLegaleNull()
    {
        DatiSedeLeg d;
        d.denominazione = "ENTE";
        // Row keys can carry a table prefix, as "CorsiOper.Denominazione" does here. A Null
        // Riferimento matches an empty box.
        RigaSez1 r{{"CorsiOper.Denominazione", "ENTE"}, {"Riferimento", QVariant()}};
        QVERIFY(NessunaModificaSedeLeg(d, r));
        d.riferimento = "BIANCHI";
        QVERIFY(!NessunaModificaSedeLeg(d, r)); // typed into a Null column: a change
        // The site values put TipoCompo "SL" fourth, and the component values hold two pairs fewer
        // than the site values.
        const ValoriRiga v = ValoriSedeInteressata(d, "A", "12");
        QCOMPARE(v.at(3).first, QString("TipoCompo"));
        QCOMPARE(v.at(3).second.toString(), QString("SL"));
        QCOMPARE(ValoriCompoSedeLeg(d).size(), v.size() - 2);
    }
};

// These tests build no widget, so QtTest runs them without a GUI application.
QTEST_GUILESS_MAIN(TestOperatorValidation)
#include "tst_operatorvalidation.moc"
