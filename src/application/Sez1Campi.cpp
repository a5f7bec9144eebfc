/*
 * Guards a free-text box at two points so that record values never hold '#', CR or LF. A key-press
 * filter refuses the typing. A textEdited handler rewrites pasted text through PulisciTestoRecord
 * and puts the cursor back.
 */
#include "application/Sez1Campi.h"

#include "application/Sez1Logica.h"
#include "ground/KeystrokeFilters.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

class FiltroTestoRecord : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(evento)->text();
            // Returning true drops the whole key press, even when only one character of its text
            // is '#'.
            if (t.contains(QLatin1Char('#')))
                return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

}

const char *const ComunePiuLungo = "APPIANO SULLA STRADA DEL VINO";

void InstallaTestoRecord(QLineEdit *casella)
{
    // The filter is parented to the box, so it goes away with it.
    casella->installEventFilter(new FiltroTestoRecord(casella));
    // A pasted line break is no refused character here: it is cleaned as soon as it is in.
    SoloCodicePagina(casella, ACapo::DaPulire);
    QObject::connect(casella, &QLineEdit::textEdited, casella, [casella](const QString &testo) {
        if (!ContieneCaratteriRecord(testo))
            return;
        const int posizione = casella->cursorPosition();
        casella->setText(PulisciTestoRecord(testo));
        // Cleaning can change the length, so the old cursor position is clamped to the new text's
        // length.
        casella->setCursorPosition(qMin(posizione, casella->text().length()));
    });
}
