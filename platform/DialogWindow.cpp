// A template dialog drawn with ImGui.
// Implemented: caption with close box, client size and control rectangles in
// dialog units of the current ImGui font, group boxes, labels, push buttons
// (the default one also on Enter, Cancel also on Escape), unsorted drop-down
// lists with the open list's height, horizontal trackbars with ticks on top,
// keyboard capture while the dialog has the focus.
// Not implemented: tab-stop navigation, mnemonics, sorted or editable lists,
// vertical trackbars, modal behaviour (frames and the main window go on).
#include "platform/DialogWindow.h"

#include "platform/FrameWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace platform {

namespace {

const char *const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A drop-down list: its closed box shows the selected row; the open list
// shows visibleRows rows at a time and takes a click on a row, or a key
// pressed into the dialog whose code is a row's value.
void drawList(const std::vector<std::string> &names, const std::vector<int> &data, int &selection,
              bool &opening, int visibleRows)
{
    const int rows = static_cast<int>(names.size());
    const bool selected = selection >= 0 && selection < rows;
    const char *preview = selected ? names[static_cast<size_t>(selection)].c_str() : "";
    if (opening) {
        opening = false;
        ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, ImGui::GetID("##list")));
    }
    const ImGuiStyle &style = ImGui::GetStyle();
    const float height = (ImGui::GetFontSize() + style.ItemSpacing.y) * static_cast<float>(visibleRows) -
                         style.ItemSpacing.y + style.WindowPadding.y * 2;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, height));
    if (!ImGui::BeginCombo("##list", preview, ImGuiComboFlags_None))
        return;
    for (int row = 0; row < rows; ++row) {
        ImGui::PushID(row);
        const bool isSelected = row == selection;
        if (ImGui::Selectable(names[static_cast<size_t>(row)].c_str(), isSelected))
            selection = row;
        if (isSelected && ImGui::IsWindowAppearing())
            ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    // A key pressed while the list is open chooses its own row, whatever a
    // navigation key did to the rows above.
    if (const unsigned key = FrameWindow::keyPressedInGui()) {
        for (int row = 0; row < rows; ++row) {
            if (data[static_cast<size_t>(row)] == static_cast<int>(key)) {
                selection = row;
                ImGui::CloseCurrentPopup();
                break;
            }
        }
    }
    ImGui::EndCombo();
}

// The frame of a group box, broken where its text sits in the top edge.
void drawGroupBox(const ImVec2 &corner, const ImVec2 &size, const char *text,
                  const DialogBaseUnits &units)
{
    ImDrawList *draw = ImGui::GetWindowDrawList();
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Border);
    const float top = corner.y + static_cast<float>(units.charHeight) * 0.5f;
    const float left = corner.x, right = corner.x + size.x, bottom = corner.y + size.y;
    const float textLeft = left + static_cast<float>(units.x(4));
    const float textWidth = ImGui::CalcTextSize(text).x;

    draw->AddLine(ImVec2(left, top), ImVec2(left, bottom), line);
    draw->AddLine(ImVec2(left, bottom), ImVec2(right, bottom), line);
    draw->AddLine(ImVec2(right, top), ImVec2(right, bottom), line);
    if (textWidth > 0) {
        draw->AddLine(ImVec2(left, top), ImVec2(textLeft - 2, top), line);
        draw->AddLine(ImVec2(textLeft + textWidth + 2, top), ImVec2(right, top), line);
        draw->AddText(ImVec2(textLeft, corner.y), ImGui::GetColorU32(ImGuiCol_Text), text);
    } else {
        draw->AddLine(ImVec2(left, top), ImVec2(right, top), line);
    }
}

// A trackbar: a bordered box with one tick per value above an integer
// slider. The ticks sit over the slider's grab positions.
bool drawTrackbar(int id, const ImVec2 &cursor, const ImVec2 &size, int &position, int minimum,
                  int maximum)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float sliderHeight = ImGui::GetFrameHeight();
    const float inset = 3.0f;
    const float sliderWidth = std::max(1.0f, size.x - 2 * inset);
    const ImVec2 sliderCursor(cursor.x + inset, cursor.y + size.y - sliderHeight - inset);

    ImGui::SetCursorPos(cursor);
    const ImVec2 boxMin = ImGui::GetCursorScreenPos();
    ImDrawList *draw = ImGui::GetWindowDrawList();
    draw->AddRect(boxMin, ImVec2(boxMin.x + size.x, boxMin.y + size.y),
                  ImGui::GetColorU32(ImGuiCol_Border));

    ImGui::SetCursorPos(sliderCursor);
    const ImVec2 sliderMin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(sliderWidth);
    const bool changed = ImGui::SliderInt("##trackbar", &position, minimum, maximum, "%d",
                                          ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopID();

    // ImGui's integer slider: a grab of 1/(range+1) of the track, whose
    // centre runs between the track's ends less half a grab.
    const int range = maximum - minimum;
    if (range > 0 && range <= static_cast<int>(sliderWidth) / 2) {
        const float padding = 2.0f;
        const float track = sliderWidth - 2 * padding;
        const float grab =
            std::min(std::max(track / static_cast<float>(range + 1), style.GrabMinSize), track);
        const float first = sliderMin.x + padding + grab * 0.5f;
        const float usable = track - grab;
        const float tickBottom = sliderMin.y - 2.0f;
        const float tickTop = std::max(boxMin.y + 2.0f, tickBottom - 4.0f);
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        for (int value = 0; value <= range; ++value) {
            const float x = first + usable * static_cast<float>(value) / static_cast<float>(range);
            draw->AddLine(ImVec2(x, tickTop), ImVec2(x, tickBottom), colour);
        }
    }
    return changed;
}

} // namespace

DialogBaseUnits dialogBaseUnits(float letterWidths, float fontHeight)
{
    DialogBaseUnits units;
    units.charWidth = std::max(1, static_cast<int>(letterWidths / 52.0f + 0.5f));
    units.charHeight = std::max(1, static_cast<int>(fontHeight + 0.5f));
    return units;
}

DialogWindow::DialogWindow(const DialogTemplate &dialogTemplate)
    : layout(dialogTemplate), states(dialogTemplate.controlCount), raise(false), hadFocus(false)
{
}

bool DialogWindow::hasControl(int id) const
{
    for (size_t i = 0; i < layout.controlCount; ++i)
        if (layout.controls[i].id == id)
            return true;
    return false;
}

DialogWindow::ControlState *DialogWindow::state(int id, DialogControlKind kind)
{
    for (size_t i = 0; i < layout.controlCount; ++i)
        if (layout.controls[i].id == id && layout.controls[i].kind == kind)
            return &states[i];
    return nullptr;
}

const DialogWindow::ControlState *DialogWindow::state(int id, DialogControlKind kind) const
{
    return const_cast<DialogWindow *>(this)->state(id, kind);
}

int DialogWindow::addString(int id, const char *text)
{
    ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    if (!list)
        return -1;
    list->rows.push_back(text ? text : "");
    list->data.push_back(0);
    return static_cast<int>(list->rows.size()) - 1;
}

bool DialogWindow::setItemData(int id, int index, int value)
{
    ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->data.size())
        return false;
    list->data[static_cast<size_t>(index)] = value;
    return true;
}

int DialogWindow::getItemData(int id, int index) const
{
    const ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->data.size())
        return 0;
    return list->data[static_cast<size_t>(index)];
}

void DialogWindow::openList(int id)
{
    if (ControlState *list = state(id, DIALOG_DROPDOWN_LIST))
        list->opening = true;
}

bool DialogWindow::setCurSel(int id, int index)
{
    ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    if (!list)
        return false;
    if (index < 0 || static_cast<size_t>(index) >= list->rows.size()) {
        list->selection = -1;
        return index == -1;
    }
    list->selection = index;
    return true;
}

int DialogWindow::getCurSel(int id) const
{
    const ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    return list ? list->selection : -1;
}

int DialogWindow::getCount(int id) const
{
    const ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    return list ? static_cast<int>(list->rows.size()) : 0;
}

const char *DialogWindow::getString(int id, int index) const
{
    const ControlState *list = state(id, DIALOG_DROPDOWN_LIST);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->rows.size())
        return nullptr;
    return list->rows[static_cast<size_t>(index)].c_str();
}

void DialogWindow::setRange(int id, int minimum, int maximum)
{
    ControlState *bar = state(id, DIALOG_TRACKBAR);
    if (!bar)
        return;
    if (maximum < minimum)
        std::swap(minimum, maximum);
    bar->rangeMin = minimum;
    bar->rangeMax = maximum;
    bar->position = std::min(std::max(bar->position, minimum), maximum);
}

void DialogWindow::setPos(int id, int position)
{
    ControlState *bar = state(id, DIALOG_TRACKBAR);
    if (bar)
        bar->position = std::min(std::max(position, bar->rangeMin), bar->rangeMax);
}

int DialogWindow::getPos(int id) const
{
    const ControlState *bar = state(id, DIALOG_TRACKBAR);
    return bar ? bar->position : 0;
}

int DialogWindow::getRangeMin(int id) const
{
    const ControlState *bar = state(id, DIALOG_TRACKBAR);
    return bar ? bar->rangeMin : 0;
}

int DialogWindow::getRangeMax(int id) const
{
    const ControlState *bar = state(id, DIALOG_TRACKBAR);
    return bar ? bar->rangeMax : 0;
}

int DialogWindow::draw()
{
    if (!ImGui::GetCurrentContext())
        return 0;

    const DialogBaseUnits units =
        dialogBaseUnits(ImGui::CalcTextSize(letters).x, ImGui::GetFontSize());
    const float titleBar = ImGui::GetFrameHeight();
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f,
                                   viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(units.x(layout.width)),
                                    static_cast<float>(units.y(layout.height)) + titleBar),
                             ImGuiCond_Always);
    if (raise) {
        ImGui::SetNextWindowFocus();
        raise = false;
    }

    // Controls are placed from the client area's corner: no window padding.
    // The open lists are windows of their own and keep the usual padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    bool open = true;
    const bool shown = ImGui::Begin(
        layout.caption, &open,
        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();

    int pressed = FrameWindow::dialogTakesEscape() ? DIALOG_CANCEL : 0;
    int defaultButton = 0;
    if (shown) {
        const ImVec2 client = ImGui::GetCursorStartPos(); // below the title bar
        const ImVec2 windowPos = ImGui::GetWindowPos();
        for (size_t i = 0; i < layout.controlCount; ++i) {
            const DialogControl &control = layout.controls[i];
            ControlState &controlState = states[i];
            const ImVec2 cursor(client.x + static_cast<float>(units.x(control.x)),
                                client.y + static_cast<float>(units.y(control.y)));
            const ImVec2 size(static_cast<float>(units.x(control.width)),
                              static_cast<float>(units.y(control.height)));
            const char *text = control.text ? control.text : "";
            ImGui::PushID(static_cast<int>(i));
            switch (control.kind) {
            case DIALOG_GROUP_BOX:
                drawGroupBox(ImVec2(windowPos.x + cursor.x, windowPos.y + cursor.y), size, text,
                             units);
                break;
            case DIALOG_LABEL:
                ImGui::SetCursorPos(cursor);
                ImGui::TextUnformatted(text);
                break;
            case DIALOG_DEFAULT_BUTTON:
            case DIALOG_BUTTON: {
                const bool isDefault = control.kind == DIALOG_DEFAULT_BUTTON;
                if (isDefault) {
                    defaultButton = control.id;
                    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
                    ImGui::PushStyleColor(ImGuiCol_Border,
                                          ImGui::GetStyleColorVec4(ImGuiCol_NavHighlight));
                }
                ImGui::SetCursorPos(cursor);
                if (ImGui::Button(text, size))
                    pressed = control.id;
                if (isDefault) {
                    ImGui::PopStyleColor();
                    ImGui::PopStyleVar();
                }
                break;
            }
            case DIALOG_DROPDOWN_LIST: {
                // The template's height covers the closed box and the open list.
                const float row = ImGui::GetTextLineHeightWithSpacing();
                const int visibleRows =
                    std::max(1, static_cast<int>((size.y - ImGui::GetFrameHeight()) / row));
                ImGui::SetCursorPos(cursor);
                ImGui::SetNextItemWidth(size.x);
                drawList(controlState.rows, controlState.data, controlState.selection,
                         controlState.opening, visibleRows);
                break;
            }
            case DIALOG_TRACKBAR:
                drawTrackbar(control.id, cursor, size, controlState.position, controlState.rangeMin,
                             controlState.rangeMax);
                break;
            }
            ImGui::PopID();
        }

        // Enter presses the default button as in a dialog box, unless an open
        // list has it. Escape is the window layer's: it cancels the topmost
        // dialog, focused or not.
        if (!pressed && defaultButton != 0 &&
            ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
            !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
            (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
            pressed = defaultButton;
    }
    // Keys typed into the dialog are the dialog's, not the program's; an
    // open list takes the focus from the dialog but the keys stay with it.
    hadFocus = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) ||
               (hadFocus && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    if (hadFocus)
        ImGui::CaptureKeyboardFromApp(true);
    ImGui::End();

    if (!open && !pressed)
        pressed = DIALOG_CANCEL;
    return pressed;
}

} // namespace platform
