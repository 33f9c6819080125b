/*
 * Shows the legend editor as a dialog with fixed pixel positions and leaves the rules to
 * LegendEditorModel. User actions go to the model first, and refresh then copies its state back
 * into the widgets, so the widgets hold no legend data of their own. Opening the window recomputes
 * the bounds from the current data range. Import and Ready run through RunHandler, which passes
 * failures to showError.
 */
#include "legend/window/LegendWindow.h"

#include "windowkit/WindowKit.h"
#include "picture/QtText.h"

#include "picture/Canvas.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>
#include <exception>
#include <functional>

namespace pelorin {

// A square filled with a class colour and outlined in black; releasing a
// mouse button over it reports the class.
class ColorSquare : public QWidget {
    Q_OBJECT

public:
    // The callback must stay valid as long as the square exists; in this dialog it captures the
    // window that owns the square.
    ColorSquare(QWidget* parent, std::function<void()> onRelease)
        : QWidget(parent), onRelease_(std::move(onRelease)) {}

    void setColor(Color c) {
        // refresh sets the colour of every square each time, so an unchanged colour returns here
        // without a repaint.
        if (c == color_) return;
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgb(ToQRgb(color_)));
        p.setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel beyond the given width and height, so
        // the rectangle is made smaller to keep the right and bottom edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Qt sends the release to the square that was pressed even when the pointer has left it.
        // The test drops that case, so dragging off the square cancels the click.
        if (rect().contains(event->position().toPoint())) onRelease_();
    }

private:
    std::function<void()> onRelease_;
    Color color_ = clBlack;
};

namespace {

constexpr int kIconSize = 16;


// A red arrow pointing into a sheet of paper.
QIcon ImportIcon() {
    QPixmap pm(kIconSize, kIconSize);
    // A new pixmap has undefined contents, so it must be filled before anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(6.5, 1.5);
    sheet.lineTo(12.5, 1.5);
    sheet.lineTo(15.5, 4.5);
    sheet.lineTo(15.5, 14.5);
    sheet.lineTo(6.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 4.5));
    p.drawLine(QPointF(12.5, 4.5), QPointF(15.5, 4.5));
    p.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1, 8), QPointF(10, 8));
    // Without a pen the arrow head keeps exactly the size of its three points; the shaft's pen
    // would widen it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    const QPointF head[] = {QPointF(13, 8), QPointF(8.5, 4), QPointF(8.5, 12)};
    p.drawPolygon(head, 3);
    return QIcon(pm);
}

// A red check mark.
QIcon ReadyIcon() {
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF mark[] = {QPointF(2, 8.5), QPointF(6, 13), QPointF(14, 3)};
    p.drawPolyline(mark, 3);
    return QIcon(pm);
}

// The size given, or the text's own size where the platform font needs more.
void Place(QWidget* w, int x, int y, int width, int height) {
    // Just the width can grow; the height stays as given so that rows keep their spacing. The hint
    // depends on text and font, so both must be set before this call.
    const QSize hint = w->sizeHint();
    w->setGeometry(x, y, std::max(width, hint.width()), height);
}

}  // namespace

TfrmLegend::TfrmLegend(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setWindowTitle(QStringLiteral("Legend Kiv graphs"));
    // The controls stand at fixed pixel places laid out for a small font.
    setFont(WindowFont());
    setFixedSize(598, 324);
    move(193, 159);
    // This must follow setFont: Place measures texts in the window's font, and the dashes start
    // from a copy of it.
    createControls();
    // No row is visible yet, because the model shows rows only after its first recompute, which
    // showEvent runs.
    refresh();
}

TfrmLegend::~TfrmLegend() = default;

QString TfrmLegend::ImportFilter() {
    return (QtFileFilter("Kiv graphs legend (*.leg)|*.leg|alle files (*.*)|*.*"));
}

void TfrmLegend::createControls() {
    spndtLegendClasses = new QSpinBox(this);
    spndtLegendClasses->setObjectName(QStringLiteral("spndtLegendClasses"));
    spndtLegendClasses->setRange(LegendEditorModel::kMinCount, MaxLegend);
    // The value is set before the signal is connected. Otherwise the change could call the
    // handler, and with it refresh, while the other controls do not exist yet.
    spndtLegendClasses->setValue(model_.count());
    spndtLegendClasses->setGeometry(16, 7, 41, 22);
    connect(spndtLegendClasses, &QSpinBox::valueChanged, this, [this](int v) { spndtLegendClassesChange(v); });

    auto* countText = new QLabel(QStringLiteral("number of legend classes"), this);
    countText->setObjectName(QStringLiteral("StaticText15"));
    Place(countText, 65, 10, 124, 17);

    btbttnImportLegend = new QPushButton(ImportIcon(), QStringLiteral("Import Legend"), this);
    btbttnImportLegend->setObjectName(QStringLiteral("btbttnImportLegend"));
    btbttnImportLegend->setGeometry(214, 5, 131, 25);
    // Push buttons in a QDialog are auto-default, so Enter pressed in an edit field would click
    // one. It is turned off for each push button here.
    btbttnImportLegend->setAutoDefault(false);
    connect(btbttnImportLegend, &QPushButton::clicked, this, [this] { btbttnImportLegendClick(); });

    bttnPredefined = new QPushButton(QStringLiteral("Go"), this);
    bttnPredefined->setObjectName(QStringLiteral("bttnPredefined"));
    bttnPredefined->setGeometry(560, 8, 32, 25);
    bttnPredefined->setAutoDefault(false);
    bttnPredefined->setVisible(false);
    bttnPredefined->setEnabled(false);
    connect(bttnPredefined, &QPushButton::clicked, this, [this] { bttnPredefinedClick(); });

    grpbxLegend = new QGroupBox(QStringLiteral(" Legend properties "), this);
    grpbxLegend->setObjectName(QStringLiteral("grpbxLegend"));
    grpbxLegend->setGeometry(16, 39, 505, 225);

    for (int k = 1; k <= MaxLegend; ++k) {
        // Rows fill two columns of seven: row 9 gives y = 24 + 24 * 1 = 48 and x0 = 288. Positions
        // are relative to the group box.
        const bool left = k <= 7;
        const int y = 24 + 24 * ((k - 1) % 7);
        const int x0 = left ? 0 : 288;
        const QString n = QString::number(k);

        auto* edit = new QLineEdit(grpbxLegend);
        edit->setObjectName(QStringLiteral("Edit") + n);
        edit->setGeometry(x0 + 24, y, 73, 21);
        // Leaving a field is caught through the filter because eventFilter needs the reason for
        // the focus change, which QLineEdit's signals do not carry.
        edit->installEventFilter(this);
        // textEdited reports the user's typing and not setText, so the texts written by refresh do
        // not come back as edits.
        connect(edit, &QLineEdit::textEdited, this, [this, k](const QString& text) {
            model_.editChanged(k, ToUtf8(text));
            refresh();
        });
        // The widget arrays are indexed by row number like the model, so entry 0 is not used.
        Edit[static_cast<std::size_t>(k)] = edit;

        // The caption is "-", but in the window's small font a hyphen is
        // two or three pixels wide and reads as a dot between the numbers;
        // drawn larger and bold it spans the box and reads as a dash.
        auto* dash = new QLabel(QStringLiteral("-"), grpbxLegend);
        QFont dashFont = font();
        dashFont.setPixelSize(17);
        dashFont.setBold(true);
        dash->setFont(dashFont);
        dash->setAlignment(Qt::AlignCenter);
        dash->setObjectName(QStringLiteral("StaticText") + n);
        dash->setGeometry(x0 + 102, y + 3, 7, 17);
        StaticText[static_cast<std::size_t>(k)] = dash;

        auto* upper = new QLabel(grpbxLegend);
        upper->setObjectName(QStringLiteral("Label") + n);
        upper->setGeometry(x0 + 109, y + 3, 32, 13);
        Label[static_cast<std::size_t>(k)] = upper;

        auto* square = new ColorSquare(grpbxLegend, [this, k] { ShapeMouseUp(k); });
        square->setObjectName(QStringLiteral("Shape") + n);
        square->setGeometry(x0 + 172, y, 21, 21);
        Shape[static_cast<std::size_t>(k)] = square;
    }

    rdgrpColorSelect = new QGroupBox(QStringLiteral(" Select colors "), this);
    rdgrpColorSelect->setObjectName(QStringLiteral("rdgrpColorSelect"));
    rdgrpColorSelect->setGeometry(16, 263, 209, 57);
    // The button ids are the model's own mode constants, which lets a click pass its id straight
    // to setColorMode.
    colorButtons = new QButtonGroup(this);
    auto* palette = new QRadioButton(QStringLiteral("... from palette (click square shape)"), rdgrpColorSelect);
    auto* automatic = new QRadioButton(QStringLiteral("... automatically (white to red range)"), rdgrpColorSelect);
    palette->setObjectName(QStringLiteral("rdgrpColorSelect0"));
    automatic->setObjectName(QStringLiteral("rdgrpColorSelect1"));
    Place(palette, 8, 16, 195, 18);
    Place(automatic, 8, 34, 195, 18);
    // Wide enough for its items in this platform's font, short of "Ready".
    const int itemsWidth = 8 + std::max(palette->width(), automatic->width()) + 6;
    // Two items 195 wide need 8 + 195 + 6 = 209, the smallest width. The largest is 256, which
    // ends the box at x = 272, eight pixels before "Ready".
    rdgrpColorSelect->resize(std::clamp(itemsWidth, 209, 280 - 16 - 8), 57);
    colorButtons->addButton(palette, LegendEditorModel::kPaletteMode);
    colorButtons->addButton(automatic, LegendEditorModel::kAutomaticMode);
    // idClicked comes from a user's click, not from the setChecked call in refresh, so no guard is
    // needed here.
    connect(colorButtons, &QButtonGroup::idClicked, this, [this](int id) { rdgrpColorSelectClick(id); });

    btbttnLegendReady = new QPushButton(ReadyIcon(), QStringLiteral("Ready"), this);
    btbttnLegendReady->setObjectName(QStringLiteral("btbttnLegendReady"));
    btbttnLegendReady->setGeometry(280, 279, 75, 25);
    btbttnLegendReady->setAutoDefault(false);
    connect(btbttnLegendReady, &QPushButton::clicked, this, [this] { btbttnLegendReadyClick(); });
}

void TfrmLegend::refresh() {
    // Setting the spin box emits valueChanged at once; the flag makes its handler return, so that
    // a refresh does not start another one.
    syncing_ = true;
    if (spndtLegendClasses->value() != model_.count()) spndtLegendClasses->setValue(model_.count());
    grpbxLegend->setTitle(DisplayFileName(model_.groupCaption()));
    for (int k = 1; k <= MaxLegend; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString editText = FromUtf8(model_.editText(k));
        // setText moves the cursor to the end, so it is skipped when the text already matches.
        // Without this test, typing in the middle of a number would lose its place after each key.
        if (Edit[i]->text() != editText) {
            Edit[i]->setText(editText);
            // A bound wider than its field shows its leading digits:
            // 110000.00000 must not read as 10000.00000.
            Edit[i]->setCursorPosition(0);
        }
        Label[i]->setText(FromUtf8(model_.labelText(k)));
        // The labels are in no layout and were created 32 pixels wide, so each must be fitted to
        // its text or a longer bound would be cut off.
        Label[i]->adjustSize();
        Shape[i]->setColor(model_.kleur(k));
        const bool shown = model_.rowVisible(k);
        Edit[i]->setVisible(shown);
        StaticText[i]->setVisible(shown);
        Label[i]->setVisible(shown);
        Shape[i]->setVisible(shown);
    }
    if (QAbstractButton* b = colorButtons->button(model_.colorMode())) b->setChecked(true);
    bttnPredefined->setEnabled(model_.goEnabled());
    syncing_ = false;
}

void TfrmLegend::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every opening proposes the bounds afresh; a spontaneous show (the
    // window restored from the task bar) is no opening.
    if (!event->spontaneous()) {
        // This replaces typed bounds, and in automatic mode the colours as well. Colours picked in
        // palette mode and imported label texts stay.
        model_.recompute(state_);
        refresh();
    }
}

bool TfrmLegend::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only focus moving to another control leaves the field; another
        // window taking the focus (a dialog, another program) does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (int k = 1; k <= MaxLegend; ++k) {
                if (watched == Edit[static_cast<std::size_t>(k)]) {
                    // The model decides whether row k passes its number on at this moment; for the
                    // other rows the call changes nothing.
                    model_.editExit(k);
                    refresh();
                    break;
                }
            }
        }
    }
    // The event is handed on rather than consumed, so the edit still handles its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

void TfrmLegend::spndtLegendClassesChange(int value) {
    if (syncing_) return;
    // A new count proposes all bounds again and drops typed ones. For values 0 to 10 in 4 classes
    // the step is 2.4, the largest multiple of 0.2 below 2.5, and the bounds become 0, 2.4, 4.8,
    // 7.2 and 10.
    if (model_.setCount(value)) model_.recompute(state_);
    refresh();
}

void TfrmLegend::rdgrpColorSelectClick(int index) {
    // Automatic mode overwrites picked colours at once, and going back to palette mode does not
    // restore them: the ramp then stays as the starting point.
    model_.setColorMode(index);
    refresh();
}

void TfrmLegend::ShapeMouseUp(int k) {
    // Checked before the dialog opens, so a click in automatic mode does not ask for a colour that
    // setColor would ignore.
    if (!model_.canPickColor()) return;
    const std::optional<QColor> chosen = askColor();
    if (!chosen) return;
    // Class colours hold red in the lowest byte (0x0000FF), while QRgb holds it in the third, so
    // the value must be converted.
    model_.setColor(k, FromQRgb(chosen->rgb()));
    refresh();
}

void TfrmLegend::bttnPredefinedClick() {
    model_.assignColors();
    refresh();
}

// When the model refuses or writing fails, the message is shown and the window stays open with its
// rows, so the user can try again.
void TfrmLegend::btbttnLegendReadyClick() {
    // The window's result tells the caller the legend was accepted.
    if (RunHandler(this, [this] { model_.ready(state_); }, [this](const std::string& m) { showError(FromUtf8(m)); }))
        accept();
}

void TfrmLegend::btbttnImportLegendClick() {
    model_.clearLabelTexts();
    const std::optional<QString> file = askImportFile();
    if (file)
        RunHandler(this, [&] { model_.importLegend(ToFileName(*file), state_); },
                   [this](const std::string& m) { showError(FromUtf8(m)); });
    // Runs after a cancelled or failed import as well: the label texts are already cleared, and
    // lines read before a fault have already changed the model.
    refresh();
}

std::optional<QColor> TfrmLegend::askColor() {
    // The custom colours are the sixteen greys from black to white.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(ToQRgb(i * 0x111111)));
    // The dialog keeps its own colour from one opening to the next; the
    // class's colour is not preset.
    const QColor chosen = QColorDialog::getColor(dialogColor_, this);
    // A cancelled dialog returns an invalid colour; the remembered one then stays for the next
    // opening.
    if (!chosen.isValid()) return std::nullopt;
    dialogColor_ = chosen;
    return chosen;
}

std::optional<QString> TfrmLegend::askImportFile() {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), ImportFilter());
    // Cancelling gives an empty name, which becomes "no file" so that the caller skips the import.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

void TfrmLegend::showError(const QString& message) { ShowMessageBox(this, ToUtf8(message)); }

}  // namespace pelorin

#include "LegendWindow.moc"
