// The keyboard on the Studio screen: jog keys, presets, feed hold and resume, feed override, the help.
// Keys act only while the window has the keyboard, no text field is being edited and no popup or dialog
// is open; a held jog stops the moment any of that changes.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/application_controller.h"
#include "app/frame_activity_gui.h"
#include "app/i18n.h"
#include "machine/jog_settings.h"
#include "ui/key_capture.h"
#include "ui/studio/hands_on_state.h"
#include "ui/studio/macro_runner.h"
#include "ui/studio/studio_parts.h"
#include "ui/studio/studio_state.h"
#include "ui/widget_kit.h"

#include <string>

namespace {

// Counts as typing when ImGui wants text input, or when the active item has text-edit state;
// either signal alone is enough.
bool textFieldActive(const ImGuiIO& io) {
    const ImGuiID active = ImGui::GetActiveID();
    return io.WantTextInput || (active != 0 && ImGui::GetInputTextState(active) != nullptr);
}

// With an empty id and both "any" flags, this asks whether any popup at any level is open, modal
// dialogs included.
bool popupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// Step moves each axis by the direction times the step preset. For example, direction x = −1 with
// a 1 mm step jogs X by −1. Long sends nothing when longJogMove returns no move. All moves use the
// speed preset's feed.
void runJogAction(const KeyboardJogAction& action, const JogSettings& presets) {
    const JogDirection& d = action.direction;
    const std::int32_t feed = jogFeed(presets.speedIndex);
    switch (action.kind) {
    case KeyboardJogActionKind::Step: {
        const float step = jogStepMillimetres(presets.stepIndex);
        controller.jog(static_cast<float>(d.x) * step, static_cast<float>(d.y) * step, static_cast<float>(d.z) * step,
                       feed);
        break;
    }
    case KeyboardJogActionKind::Long: {
        const auto move = longJogMove(d, controller.statusSnapshot().machinePos, controller.getMotionSettings());
        if (move) controller.jog((*move)[0], (*move)[1], (*move)[2], feed);
        break;
    }
    case KeyboardJogActionKind::Cancel: controller.cancelJog(); break;
    }
}

// The held jog keys and the controller's readiness go into the keyboardJog state machine, which
// decides whether to start, step or cancel. Passing allowed, even when false, lets it stop a jog
// that is already running.
void runKeyboardJog(HandsOnState& state, bool allowed) {
    const ShortcutMap& map = state.shortcuts;
    KeyboardJogInput input;
    input.allowed = allowed;
    // Continuous mode follows the step preset currently selected.
    input.continuous = isContinuousJog(studioState().jog.stepIndex);
    input.now = ImGui::GetTime();
    input.held = combineJogKeys(chordDown(map[ShortcutAction::JogXMinus]), chordDown(map[ShortcutAction::JogXPlus]),
                                chordDown(map[ShortcutAction::JogYMinus]), chordDown(map[ShortcutAction::JogYPlus]),
                                chordDown(map[ShortcutAction::JogZMinus]), chordDown(map[ShortcutAction::JogZPlus]));
    KeyboardJogMachine machine;
    machine.readyForJog = controller.isReadyForJog();
    machine.jogging = controller.isJogging();
    // Each action runs with the presets as they are in this frame.
    for (const KeyboardJogAction& action : state.keyboardJog.update(input, machine))
        runJogAction(action, studioState().jog);
    if (state.keyboardJog.waiting()) requestAnimationFrames();  // the tap time ends without any event
}

void runGamepadCommand(GamepadCommand command, const JogSettings& presets) {
    const float step = jogStepMillimetres(presets.stepIndex);
    // Every step is dropped unless the controller is ready to jog.
    const auto stepJog = [&](float dx, float dy, float dz) {
        if (controller.isReadyForJog()) controller.jog(dx * step, dy * step, dz * step, jogFeed(presets.speedIndex));
    };
    switch (command) {
    case GamepadCommand::FeedHold:
        if (controller.isRunning()) controller.pauseJob();
        break;
    case GamepadCommand::Resume:
        if (controller.canResume()) controller.resumeJob();
        break;
    case GamepadCommand::StepXMinus: stepJog(-1, 0, 0); break;
    case GamepadCommand::StepXPlus: stepJog(1, 0, 0); break;
    case GamepadCommand::StepYMinus: stepJog(0, -1, 0); break;
    case GamepadCommand::StepYPlus: stepJog(0, 1, 0); break;
    case GamepadCommand::StepZMinus: stepJog(0, 0, -1); break;
    case GamepadCommand::StepZPlus: stepJog(0, 0, 1); break;
    case GamepadCommand::ZeroXY:
        if (controller.isReadyIdle()) controller.setWorkZero("XY");
        break;
    case GamepadCommand::ZeroZ:
        if (controller.isReadyIdle()) controller.setWorkZero("Z");
        break;
    }
}

// The pad works while the window is in the background too (it is the operator's pendant), but not
// under a dialog. The continuous step entry has no fixed step: its buttons then step nothing.
void runGamepad(HandsOnState& state) {
    // With no source set, the pad reads as a default, disconnected state.
    state.gamepad = state.gamepadSource ? state.gamepadSource() : GamepadState{};
    // Skips only when no pad is connected and no pad jog is moving, so a jog left running by a
    // vanished pad still gets its cancel below.
    if (!state.gamepad.connected && !state.gamepadJog.moving()) return;
    const JogSettings& presets = studioState().jog;
    // An open popup or dialog is passed as "not allowed", so a pad jog under a dialog is handled
    // by the state machine.
    const GamepadOutput out = state.gamepadJog.update(state.gamepad, ImGui::GetTime(), !popupOpen(),
                                                      controller.isReadyForJog(), jogFeed(presets.speedIndex));
    if (out.cancel) controller.cancelJog();
    if (out.move) controller.jog(out.move->distance[0], out.move->distance[1], out.move->distance[2], out.move->feed);
    for (GamepadCommand command : out.commands) {
        // In continuous mode, any command from StepXMinus to StepZPlus is dropped; this relies on
        // the step commands sitting together in that range. Feed hold, resume and zeroing always
        // run.
        if (!isContinuousJog(presets.stepIndex) || command < GamepadCommand::StepXMinus || command > GamepadCommand::StepZPlus)
            runGamepadCommand(command, presets);
    }
    requestAnimationFrames();  // a pad is read every frame, and nothing else wakes the loop for it
}

// The index stays within 0..count−1, so pressing smaller at index 0 stays at 0.
void stepPreset(int& index, int delta, int count) { index = std::clamp(index + delta, 0, count - 1); }

void runAction(ShortcutAction action, HandsOnState& state) {
    JogSettings& presets = studioState().jog;
    switch (action) {
    case ShortcutAction::StepSmaller: stepPreset(presets.stepIndex, -1, kJogStepCount); break;
    case ShortcutAction::StepLarger: stepPreset(presets.stepIndex, 1, kJogStepCount); break;
    case ShortcutAction::SpeedSlower: stepPreset(presets.speedIndex, -1, kJogSpeedCount); break;
    case ShortcutAction::SpeedFaster: stepPreset(presets.speedIndex, 1, kJogSpeedCount); break;
    case ShortcutAction::FeedHoldResume:
        // When the job can be resumed, the key resumes it; otherwise it pauses a running job.
        if (controller.canResume()) controller.resumeJob();
        else if (controller.isRunning()) controller.pauseJob();
        break;
    case ShortcutAction::FeedOverrideMinus: controller.sendOverride(OverrideCommand::FeedMinus10); break;
    case ShortcutAction::FeedOverridePlus: controller.sendOverride(OverrideCommand::FeedPlus10); break;
    case ShortcutAction::FeedOverrideReset: controller.sendOverride(OverrideCommand::FeedReset); break;
    case ShortcutAction::ShowHelp: state.helpShown = !state.helpShown; break;
    case ShortcutAction::StopJob:
        if (controller.isMotionActive()) controller.stopJob();
        break;
    case ShortcutAction::Home:
        if (controller.isReadyForHomeOrUnlock()) controller.home();
        break;
    case ShortcutAction::Unlock:
        if (controller.isReadyForHomeOrUnlock()) controller.unlock();
        break;
    default: break;  // the jog keys are held, not pressed: see runKeyboardJog
    }
}

bool isJogAction(ShortcutAction action) {
    // Every action whose value is at or below JogZMinus counts as a jog key, so the order of the
    // enumeration decides which actions are jogs.
    return static_cast<int>(action) <= static_cast<int>(ShortcutAction::JogZMinus);
}

}  // namespace

void handleStudioShortcuts() {
    HandsOnState& state = handsOnState();
    loadHandsOnFiles();
    ImGuiIO& io = ImGui::GetIO();
    // A frame in which the shortcut map changed allows no keys, so a chord is never judged against
    // the old bindings.
    const bool mapUnchanged = state.generationSeen == state.shortcutsGeneration;
    state.generationSeen = state.shortcutsGeneration;
    const bool typing = textFieldActive(io);
    // Page Up and Page Down would move the keyboard navigation out of a one-line field being typed into,
    // and the keys typed next would then reach the machine: the field keeps them.
    if (typing) ImGui::GetCurrentContext()->ActiveIdUsingKeyInputMask |= (ImU64(1) << ImGuiKey_PageUp) | (ImU64(1) << ImGuiKey_PageDown);
    // Keys act only when all four conditions hold.
    const bool allowed = state.windowFocused && !typing && !popupOpen() && mapUnchanged;
    state.keysAllowed = allowed;
    // On the Studio screen the arrow keys and Space belong to the machine; the interface's own keyboard
    // navigation stays for dialogs and text fields.
    if (allowed) io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    else io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;

    // The keyboard jog and the pad run before the press checks, and they run even when keys are
    // not allowed, so that they can stop.
    runKeyboardJog(state, allowed);
    runGamepad(state);
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        const bool down = chordDown(state.shortcuts[action]);
        // wasDown is updated even while keys are not allowed, so a chord held down when keys
        // become allowed does not fire until it is pressed again.
        const bool pressed = down && !state.wasDown[static_cast<std::size_t>(i)];
        state.wasDown[static_cast<std::size_t>(i)] = down;
        if (pressed && allowed && !isJogAction(action)) runAction(action, state);
    }
    // Each macro needs a matching entry in macroWasDown.
    for (std::size_t i = 0; i < state.macros.size(); ++i) {
        const bool down = chordDown(state.macros[i].shortcut);
        const bool pressed = down && !state.macroWasDown[i];
        state.macroWasDown[i] = down;
        if (pressed && allowed) runMacro(static_cast<int>(i));
    }
    // A macro already started keeps advancing every frame, whatever the key state.
    advanceMacroRun();
}

void cancelKeyboardJogOnRelease(int key) {
    HandsOnState& state = handsOnState();
    static const ShortcutAction jogKeys[] = {ShortcutAction::JogXMinus, ShortcutAction::JogXPlus, ShortcutAction::JogYPlus,
                                             ShortcutAction::JogYMinus, ShortcutAction::JogZPlus, ShortcutAction::JogZMinus};
    // Only the key is compared, not the modifiers, and it is checked against all six jog bindings.
    const bool isJogKey = std::any_of(std::begin(jogKeys), std::end(jogKeys),
                                      [&](ShortcutAction action) { return state.shortcuts[action].key == key; });
    // keyboardJog decides whether a release before the next frame must cancel; the controller is
    // told at once only then.
    if (isJogKey && state.keyboardJog.cancelBeforeFrame()) controller.cancelJog();
}

std::string withShortcutKey(const char* text, ShortcutAction action) {
    const KeyChord& chord = handsOnState().shortcuts[action];
    // A binding that is not bound leaves the text unchanged.
    return chord.bound() ? std::string(text) + " (" + keyChordText(chord) + ")" : std::string(text);
}

void drawGamepadLabel() {
    const GamepadState& pad = handsOnState().gamepad;
    if (!pad.connected) return;
    const std::string text = formatMessage("gamepad.connected", pad.name);
    ImGui::TextDisabled("%s", text.c_str());
    // The label is recorded under a fixed id, so it can be found like any other item.
    recordItem("studio_gamepad", ItemKind::Other, text.c_str());
}

void stopShortcutsUnderPopups() {
    HandsOnState& state = handsOnState();
    // Acts only while a keyboard jog is moving and some popup is open.
    if (!state.keyboardJog.moving() || !popupOpen()) return;
    KeyboardJogInput input;
    input.allowed = false;
    input.held = JogDirection{1, 0, 0};  // whatever is held must be let go before the next jog
    // An empty machine snapshot goes in with allowed false, so the update can only produce
    // stopping actions.
    for (const KeyboardJogAction& action : state.keyboardJog.update(input, KeyboardJogMachine{}))
        runJogAction(action, studioState().jog);
}
