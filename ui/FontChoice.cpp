/*
 * Maps stored font records to Qt fonts and back, and carries out the user's font choice.
 * chooseFont offers the standard fonts when a custom one is set, otherwise shows the picker. The
 * outcome goes to the configuration, to the host's pair of proportional and fixed fonts and to the
 * base font of dialogs, before the host tells its windows.
 */
#include "ui/FontChoice.h"

#include <memory>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <atomic>
#include <cstring>
#include "config/Configuration.h"
#include "ui/ConfirmDialog.h"
#include "ui/Cp1252.h"
#include "ui/DialogUnits.h"
#include "ui/GuiThread.h"
#include "ui/ModalWait.h"

namespace {
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;

std::atomic<FontPicker*> installed{nullptr};

class QtFontPicker : public FontPicker {
public:
    bool pickFont(Window* owner, LogFont& font, bool start) override {
        // Shared: the dialog may answer after a thread quit ended the wait.
        auto wait = std::make_shared<ModalWait>(owner && owner->isOwnerThread() ? owner->ownerLoop() : nullptr);
        auto chosen = std::make_shared<QFont>();
        const QFont initial = start ? fontFromLogFont(font) : standardUiFont();
        bool shown = gui::invoke([&] {
            QWidget* parent = owner && owner->widget() ? owner->widget()->window() : nullptr;
            auto* d = new QFontDialog(initial, parent);
            d->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(d, &QFontDialog::finished, d, [d, chosen, wait](int result) {
                // Stored before finish(), since the waiting caller reads the font as soon as it is
                // released.
                if (result == QDialog::Accepted) *chosen = d->selectedFont();
                if (!wait->isFinished()) wait->finish(result == QDialog::Accepted ? 1 : 0);
            });
            // Deleted with its owner's widget (the owner window was destroyed).
            QObject::connect(d, &QObject::destroyed, [wait] {
                if (!wait->isFinished()) wait->finish(0);
            });
            d->open();
        });
        // font is written only after an accepted dialog; a cancel or an ended wait leaves the
        // caller's record alone.
        if (!shown || wait->wait() != 1) return false;
        font = logFontFromFont(*chosen);
        return true;
    }
};
}  // namespace

QFont standardUiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }
QFont standardFixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

QFont fontFromLogFont(const LogFont& lf) {
    // The low two bits hold the pitch; the family bits above them are ignored.
    const bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
    // The name may fill the whole array without a terminating zero, so its length is bounded.
    const String face(lf.lfFaceName, strnlen(lf.lfFaceName, LogFont::kFaceNameSize));
    QFont font = face.isEmpty() ? (fixed ? standardFixedFont() : standardUiFont()) : QFont(toQt(face));
    if (fixed) {
        font.setFixedPitch(true);
        // The hint steers Qt to another monospaced font when the named family is not installed.
        font.setStyleHint(QFont::Monospace);
    }
    // Only the magnitude counts: -13 and 13 both give 13 pixels. Zero keeps the size the font
    // already has.
    if (lf.lfHeight != 0) font.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
    // Both sides use the same scale (700 is bold). Zero leaves the weight alone, and the clamp
    // keeps to the range Qt accepts.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LogFont logFontFromFont(const QFont& font) {
    LogFont lf;
    // A font sized in points reports a pixelSize() of -1; QFontInfo then tells the pixels it
    // resolves to. 13 pixels are stored as -13.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    lf.lfHeight = -pixels;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfPitchAndFamily = font.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    const String face = fromQt(font.family());
    // A longer name is cut so that the array's last byte is left for the terminator.
    std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), LogFont::kFaceNameSize - 1));
    return lf;
}

LogFont fixedPitchVariant(const LogFont& font) {
    LogFont fixed = font;
    // Without a face name fontFromLogFont falls back to the standard fixed font, keeping the
    // record's height, weight and style.
    std::memset(fixed.lfFaceName, 0, sizeof fixed.lfFaceName);
    // Replaces the two pitch bits and keeps the family: 0x22 becomes 0x21.
    fixed.lfPitchAndFamily = static_cast<uint8_t>((fixed.lfPitchAndFamily & ~3) | FIXED_PITCH);
    return fixed;
}

void setFontPicker(FontPicker* picker) { installed = picker; }

FontPicker& fontPicker() {
    static QtFontPicker qt;
    FontPicker* p = installed.load();
    return p ? *p : qt;
}

void chooseFont(Window* window, FontHost& host) {
    Configuration& config = host.configuration();
    bool standard = false;
    if (config.customFont) {
        ConfirmDialog confirm;
        if (confirm.create(nullptr, window, "Cambiare l'attuale font selezionato?", ConfirmDialog::Question) != 0) return;
        confirm.setCheckBox(false, "&Usa il carattere standard");
        const int answer = confirm.runModal();
        const bool useStandard = confirm.isChecked();
        confirm.destroy();
        // Any answer but 1 ends here with fonts and configuration unchanged.
        if (answer != 1) return;
        standard = useStandard;
    }
    // Dialogs opened from now on are measured in the new font, as the
    // windows that are told below show it.
    if (standard) {
        host.setFonts(standardUiFont(), standardFixedFont());
        // config.font keeps the old record, but with customFont false the Qt picker starts from
        // the standard font instead.
        config.customFont = false;
        resetDialogBaseFont();
    } else {
        // A copy, so that a cancelled pick cannot alter the configuration.
        LogFont chosen = config.font;
        if (fontPicker().pickFont(window, chosen, config.customFont)) {
            config.font = chosen;
            config.customFont = true;
            host.setFonts(fontFromLogFont(chosen), fontFromLogFont(fixedPitchVariant(chosen)));
            setDialogBaseFont(fontFromLogFont(chosen));
        }
    }
    host.fontsChanged();
}
