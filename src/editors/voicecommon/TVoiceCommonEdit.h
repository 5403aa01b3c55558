// The voice common editor: name, element configuration, effect, pitch bend,
// aftertouch and wheel assignments, and the voice-wide envelope adjustments.
// The effect's numbers are those of the voice's layout: the depth of an SY
// voice, the balance and send of a TG-33 voice.
#pragma once

#include "EditorWindow.h"

#include <vector>

class QLineEdit;

namespace morvane {

class TVoiceCommonEdit : public EditorWindow {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 10;

    explicit TVoiceCommonEdit(EditorHost& host, QWidget* parent = nullptr);

    // The element editors redraw their envelopes after an attack or release
    // entry: the FM one first, then the AWM one.
    void setEnvelopeDrawers(EnvelopeDrawer* fmEdit, EnvelopeDrawer* awmEdit);

protected:
    void refreshControls() override;
    void showEvent(QShowEvent* event) override;

private:
    void tfVoiceNameChange();
    void redrawEnvelopes();

    // A number of the effect and the piece of the window that shows it with
    // its caption, hidden while the voice's layout lacks its field.
    struct EffectNumber {
        NumberField* control;
        QWidget* piece;
    };

    QLineEdit* tfVoiceName;
    QWidget* cbFXType_ = nullptr;
    std::vector<EffectNumber> effectNumbers_;
    EnvelopeDrawer* fmDrawer_ = nullptr;
    EnvelopeDrawer* awmDrawer_ = nullptr;
};

} // namespace morvane
