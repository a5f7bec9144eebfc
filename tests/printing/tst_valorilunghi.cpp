// The print at the longest values the columns allow: every value is printed whole, wrapped inside its
// box, each page stays one A4 page, and no word is drawn outside the page's margins or over another.
#include "DatiStampa.h"

#include "printing/StatoStampa.h"
#include "printing/ViewStam.h"

#include <QFile>
#include <QRectF>
#include <QRegularExpression>
#include <QtTest>

namespace {
// A value of exactly n characters starting with its tag: uppercase words of wide letters, or one
// unbroken run (an e-mail address, a code) that can only be broken inside the word.
QString lungo(const QString &tag, int n, bool aParole = true)
{
    // Long capital words, so each value is wide when printed.
    static const QStringList parole = {QStringLiteral("WALTER"), QStringLiteral("MONTEMAGGIORE"),
                                       QStringLiteral("AMMINISTRAZIONE"), QStringLiteral("MWM"),
                                       QStringLiteral("GUGLIELMO"), QStringLiteral("DOMODOSSOLA")};
    QString s = tag;
    // Words or code runs are added until the length reaches n, then the string is cut to exactly
    // n. For example, lungo("CF", 16, false) grows to "CFMW0MW1MW2MW3MW4", 17 characters, and is
    // cut to "CFMW0MW1MW2MW3MW". With n not above the tag's length, only the tag is cut.
    for (int i = 0; s.size() < n; ++i)
        s += aParole ? QLatin1Char(' ') + parole[i % parole.size()] : QStringLiteral("MW%1").arg(i % 10);
    s.truncate(n);
    // A cut that leaves a trailing blank would give a shorter value once spaces are ignored.
    // Replacing that blank with W keeps exactly n characters: "AB WALTER" cut to 3 becomes "ABW".
    if (s.endsWith(QLatin1Char(' ')))
        s[n - 1] = QLatin1Char('W');
    return s;
}

// Text columns without a width hold at most this many characters.
constexpr int TestoLibero = 255;

// nome picks the single-course filtering below. testo is the exact text that must appear in the
// PDF once blanks are ignored.
struct Valore {
    QString nome;
    QString testo;
};

// Application 2147483647 of operator A/99999: a legal seat (999) with two courses and an occasional
// site (99999) with one, every printed field at its longest.
QList<Valore> inserisciDomandaLunga()
{
    QList<Valore> v;
    // val records a value as one to check in the PDF and returns it, so it can be passed inline as
    // a parameter. Values passed without it are inserted but never checked.
    auto val = [&](const char *nome, const QString &testo) {
        v.append({QLatin1String(nome), testo});
        return testo;
    };
    // Runs SQL on CorsiDB with positional parameters.
    auto ex = [](const QString &sql, const QVariantList &p) { CorsiDB.execute(sql, p); };

    ex(QStringLiteral("INSERT INTO CorsiOper (GrupOpe, Operatore, Denominazione) VALUES ('A', 99999, ?)"),
       {val("operatore", lungo(QStringLiteral("OPE"), 100))});
    ex(QStringLiteral("INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione) VALUES ('A', 99999, 999, 'SL', ?)"),
       {lungo(QStringLiteral("CMP"), 100)});
    ex(QStringLiteral("INSERT INTO Bacino (CodBacino, Descrizione, Prov) VALUES (9, ?, '888')"),
       {val("bacino", lungo(QStringLiteral("BAC"), TestoLibero))});
    ex(QStringLiteral("INSERT INTO Comuni (CodComune, Denominazione, PROV, Cap, CodBacino) VALUES ('999999', ?, '888', '99999', 9)"),
       {val("comune", lungo(QStringLiteral("COM"), TestoLibero))});
    ex(QStringLiteral("INSERT INTO AttEcono (AttEcono, Descrizione) VALUES (2147483647, ?)"),
       {val("attivita", lungo(QStringLiteral("ATT"), TestoLibero))});
    ex(QStringLiteral("INSERT INTO Destin (CodDest, DesDest) VALUES (2147483647, ?)"),
       {val("destinatari", lungo(QStringLiteral("DES"), TestoLibero))});
    ex(QStringLiteral("INSERT INTO AzioneTipologia (CodAsse, CodMisura, CodAzione, CodTipologia, DesTipologia) VALUES (?, ?, ?, ?, ?)"),
       {lungo(QStringLiteral("AS"), 10, false), lungo(QStringLiteral("MI"), 10, false), lungo(QStringLiteral("AZ"), 10, false),
        lungo(QStringLiteral("TI"), 10, false), val("tipologia", lungo(QStringLiteral("TIP"), TestoLibero))});
    ex(QStringLiteral("INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda, DenominazioneOP, CodFisc, PIva, "
                      "Corrispondenza, LegNome, LegComNasc, LegProvNasc, LegGGNasc, LegMMNasc, LegAAAANasc, ProvCCIAA, CodCCIAA, "
                      "AnnoCCIAA, AttEcono, ContIntCC, ContDesBanca, ContIBAN, ContAge, ContIndirAge, ContNumCC) "
                      "VALUES (2147483647, 'A', 99999, '888', 32767, ?, ?, NULL, 2147483647, ?, ?, 'WW', '31', '12', '2099', "
                      "'WW', ?, '2099', 2147483647, ?, ?, ?, ?, ?, ?)"),
       {lungo(QStringLiteral("DEN"), 100), val("codfisc", lungo(QStringLiteral("CF"), 16, false)),
        val("legale", lungo(QStringLiteral("LEG"), 35)), val("nascita", lungo(QStringLiteral("NAS"), 30)),
        val("cciaa", lungo(QStringLiteral("CC"), 7, false)), val("intestatario", lungo(QStringLiteral("INT"), 30)),
        val("banca", lungo(QStringLiteral("BAN"), 30)), val("iban", lungo(QStringLiteral("IT"), 27, false)),
        val("agenzia", lungo(QStringLiteral("AG"), 5, false)), val("indagenzia", lungo(QStringLiteral("IAG"), 30)),
        val("conto", lungo(QStringLiteral("CON"), 15, false))});
    // The last ten placeholders are filled in the loop, in the order: site, type, name, address,
    // phone, fax, state, city, reference, e-mail.
    const QString sedi = QStringLiteral(
        "INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, "
        "CodComune, Cap, Indirizzo, Tel, Fax, StatoEstero, CittaEstero, Riferimento, Email) "
        "VALUES (2147483647, ?, 'A', 99999, ?, ?, '999999', '99999', ?, ?, ?, ?, ?, ?, ?)");
    for (const auto &[codice, tipo, tag] : {std::tuple{999, "SL", "S1"}, std::tuple{99999, "UO", "S2"}}) {
        const QString t = QLatin1String(tag);
        // Only the legal seat prints its foreign state and city.
        const bool sedeLegale = codice == 999;
        // The foreign values are inserted for both sites but recorded only for the legal seat.
        const auto estero = [&](const QString &tagCampo) {
            const QString testo = lungo(tagCampo, 30);
            if (sedeLegale)
                val("estero", testo);
            return testo;
        };
        // The e-mail is 76 characters plus "@w.it", 81 in all, with no blank anywhere to break it.
        ex(sedi, {codice, QLatin1String(tipo), val("sede", lungo(t + QStringLiteral("DEN"), 100)),
                  val("indirizzo", lungo(t + QStringLiteral("IND"), 50)), val("tel", lungo(t + QStringLiteral("T"), 20, false)),
                  val("fax", lungo(t + QStringLiteral("F"), 20, false)), estero(t + QStringLiteral("STA")),
                  estero(t + QStringLiteral("CIT")), val("riferimento", lungo(t + QStringLiteral("RIF"), 30)),
                  val("email", lungo(t + QStringLiteral("MAIL"), 76, false) + QStringLiteral("@w.it"))});
    }
    // Dates, counts and amounts are fixed at their maximum in the SQL. The eight placeholders are
    // site, course, name, four codes and CompoResp.
    const QString corsi = QStringLiteral(
        "INSERT INTO CorsiProp (NumDoma, SedeInteressata, Corso, GrupOpe, Operatore, DenCorso, CodAsse, CodMisura, "
        "CodAzione, Tipologia, CodDest, CompoResp, DataAvvio, NumAll, NumeroGiornate, NumeroOrePerGiorn, Parametro, "
        "TotaleSpesa) VALUES (2147483647, ?, ?, 'A', 99999, ?, ?, ?, ?, ?, 2147483647, ?, '31/12/2099', 999, 99999, "
        "99.99, 99999.99, 9999999999.99)");
    // C1 and C2 belong to the legal seat 999 and C3 to site 99999. CompoResp is NULL for the legal
    // seat and 999 for the other site.
    for (const auto &[sede, corso, tag] : {std::tuple{999, "99998", "C1"}, std::tuple{999, "99999", "C2"},
                                           std::tuple{99999, "99999", "C3"}}) {
        ex(corsi, {sede, QLatin1String(corso), val("corso", lungo(QLatin1String(tag) + QStringLiteral("CORSO"), 200)),
                   lungo(QStringLiteral("AS"), 10, false), lungo(QStringLiteral("MI"), 10, false),
                   lungo(QStringLiteral("AZ"), 10, false), lungo(QStringLiteral("TI"), 10, false),
                   sede == 999 ? QVariant() : QVariant(999)});
    }
    // The largest figures (a blank-free run each).
    val("totale", QStringLiteral("29.999.999.999,97"));
    val("spesa", QStringLiteral("9999999999,99"));
    val("parametro", QStringLiteral("99999,99"));
    val("numero", QStringLiteral("2147483647"));
    // The three codes joined as the print joins them.
    val("azione", lungo(QStringLiteral("AS"), 10, false) + QStringLiteral(" , ") + lungo(QStringLiteral("MI"), 10, false)
                      + QStringLiteral(" , ") + lungo(QStringLiteral("AZ"), 10, false));

    // These globals pick the application just inserted for the print and must match its rows.
    gNumDoma = 2147483647;
    gGrupOpe = QStringLiteral("A");
    gOperatore = QStringLiteral("99999");
    gProv = QStringLiteral("888");
    gWhereDomanda = QStringLiteral("GrupOpe='A' AND Operatore=99999 AND NumDoma=2147483647");
    return v;
}

// Whitespace is removed so a value wrapped across lines still matches as one run: "AB CD" and a
// printed "AB\nCD" both become "ABCD".
QString senzaSpazi(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

struct Parola {
    QRectF box;
    QString testo;
};
struct PaginaPdf {
    QSizeF dimensione;
    QList<Parola> parole;
};

// Every word of every page with its box, from pdftotext -bbox.
QList<PaginaPdf> paroleDelPdf(const QString &pdf)
{
    // The "-" sends pdftotext's bounding-box output to standard output.
    const QString html = eseguiStrumento(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<PaginaPdf> pagine;
    // This matches either a page element, with its size in groups 1 and 2, or a word, with its box
    // in groups 3 to 6 and its text in group 7.
    static const QRegularExpression elemento(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = elemento.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page match starts a new page. Words that come before any page are dropped.
        if (!m.captured(1).isEmpty()) {
            pagine.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pagine.isEmpty()) {
            // The box is built from its top-left and bottom-right corners, in page units with y
            // growing downwards.
            const QRectF box(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                             QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()));
            pagine.last().parole.append({box, m.captured(7)});
        }
    }
    return pagine;
}
}

class TestValoriLunghi : public QObject
{
    Q_OBJECT

private slots:
    void longestValuesStayInsideTheirBoxes_data();
    void longestValuesStayInsideTheirBoxes();
};

void TestValoriLunghi::longestValuesStayInsideTheirBoxes_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("pagine");
    QTest::newRow("draft") << "BOZZA" << 7;
    QTest::newRow("final original") << "ORIGINALE" << 7;
    QTest::newRow("single course") << "BOZZA CORSO" << 1;
}

void TestValoriLunghi::longestValuesStayInsideTheirBoxes()
{
    QFETCH(QString, tipo);
    QFETCH(int, pagine);
    AmbienteStampa amb;
    const QList<Valore> valori = inserisciDomandaLunga();
    // The single-course print is limited to site 99999, so only course C3 is on its page.
    if (tipo == QLatin1String("BOZZA CORSO")) {
        DE.rsQryCorsi.open();
        DE.rsQryCorsi.setFilter(QStringLiteral("NumDoma=2147483647 AND SedeInteressata=99999"));
    }
    gTipoStampa = tipo;
    const QString pdf = MostraViewStam();
    // The print date is read after the run for the heading check.
    const QString dataStampa = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The recordset is closed before any check, so a failing QVERIFY, which returns at once,
    // cannot leave it open for the next row.
    DE.rsQryCorsi.close();
    QVERIFY2(!pdf.isEmpty(), qPrintable(UiScript::lastBox().text));
    if (!qEnvironmentVariableIsEmpty("KARVELOS_COPIA_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KARVELOS_COPIA_PDF") + QLatin1Char('-') + tipo + QStringLiteral(".pdf"));
    QCOMPARE(infoPdf(pdf, QStringLiteral("Pages")), QString::number(pagine));

    // Each logical page on one PDF page: its footer once, at the bottom, in order.
    for (int n = 1; n <= pagine; ++n) {
        const QString testo = testoPagina(pdf, n);
        // Exactly one "(n)" footer on each page shows that no logical page spilled onto a second
        // PDF page.
        QCOMPARE(testo.count(QRegularExpression(QStringLiteral("\\(\\s*\\d+\\)"))), 1);
        QVERIFY2(testo.trimmed().endsWith(QStringLiteral("( %1)").arg(n)), qPrintable(testo));
        // The heading of every page, whole: nothing cut at the page's edges.
        for (const QString &intestazione : {QStringLiteral("2147483647"), tipo, dataStampa, QStringLiteral("(ver. ")})
            QVERIFY2(testo.contains(intestazione), qPrintable(QStringLiteral("page %1: ").arg(n) + intestazione));
    }

    // Every value whole, however its lines were broken.
    const QString tutto = senzaSpazi(eseguiStrumento(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
    for (const Valore &v : valori) {
        // These are the values on the single-course page. Every other value is checked only on the
        // 7-page prints.
        const bool soloCorso = v.nome == QLatin1String("corso") || v.nome == QLatin1String("tipologia")
                               || v.nome == QLatin1String("destinatari") || v.nome == QLatin1String("spesa")
                               || v.nome == QLatin1String("parametro") || v.nome == QLatin1String("azione");
        if (pagine == 1 && !soloCorso)
            continue;
        // Only course C3 is on the single-course page, so C1 and C2 are skipped there.
        if (pagine == 1 && v.nome == QLatin1String("corso") && !v.testo.startsWith(QLatin1String("C3")))
            continue;
        QVERIFY2(tutto.contains(senzaSpazi(v.testo)), qPrintable(v.nome + QStringLiteral(": ") + v.testo));
    }

    // Inside the margins, readable, and no word over another.
    const QList<PaginaPdf> pag = paroleDelPdf(pdf);
    QCOMPARE(pag.size(), pagine);
    for (int n = 0; n < pag.size(); ++n) {
        // The body is the page less a 14-unit margin on each side, and every word box must lie
        // inside it.
        const QRectF corpo = QRectF(QPointF(0, 0), pag[n].dimensione).adjusted(14, 14, -14, -14);
        const QList<Parola> &parole = pag[n].parole;
        for (int i = 0; i < parole.size(); ++i) {
            const Parola &p = parole[i];
            const QString dove = QStringLiteral("page %1, \"%2\"").arg(n + 1).arg(p.testo);
            QVERIFY2(corpo.contains(p.box), qPrintable(dove));
            // A box lower than 6 units counts as text too small to read.
            QVERIFY2(p.box.height() >= 6, qPrintable(dove + QStringLiteral(" is too small")));
            for (int j = i + 1; j < parole.size(); ++j) {
                const QRectF comune = p.box.intersected(parole[j].box);
                // The shared area must stay under a fifth of the smaller box's area. Two 10 by 8
                // boxes sharing a 1 by 8 strip have 8 < 16 and pass. With a 2 by 8 strip they have
                // 16, which is not below 16, and fail.
                QVERIFY2(comune.width() * comune.height() < 0.2 * qMin(p.box.width() * p.box.height(),
                                                                        parole[j].box.width() * parole[j].box.height()),
                         qPrintable(dove + QStringLiteral(" overlaps \"") + parole[j].testo + QLatin1Char('"')));
            }
        }
    }
}

int main(int argc, char **argv)
{
    // The application object is built before any test runs and lives for the whole run.
    ApplicazioneKarvelos app(argc, argv);
    TestValoriLunghi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_valorilunghi.moc"
