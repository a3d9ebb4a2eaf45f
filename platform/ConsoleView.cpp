// The console's text controls drawn with Dear ImGui.
// Implemented: one-line input and read-only multi-line history (selectable,
// copyable) at fixed client rectangles with borders, text get and set (also
// while the input is being edited), recall of earlier input lines with Up
// and Down, line counting and line scrolling of the history, keyboard focus
// on request, the keyboard owner for the frame window's notifications.
// Not implemented: word wrap (long history lines scroll sideways), fonts
// other than ImGui's default monospaced one, rich text.
#include "platform/ConsoleView.h"

#include "platform/FrameWindow.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace platform {

namespace {

const ImGuiWindowFlags controlWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// Every line break as "\n": ImGui's text widgets know no other.
std::string withNewlines(const std::string &text, int &lines)
{
    std::string shown;
    shown.reserve(text.size());
    lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            shown += '\n';
            ++lines;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            shown += c;
        }
    }
    return shown;
}

struct ControlWindowStyle {
    explicit ControlWindowStyle(float paddingY)
    {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1.0f, paddingY));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    }
    ~ControlWindowStyle() { ImGui::PopStyleVar(3); }
};

void placeNextWindow(const TextControlPlace &place, float top)
{
    ImGui::SetNextWindowPos(ImVec2(float(place.x), top + float(place.y)));
    ImGui::SetNextWindowSize(
        ImVec2(float(std::max(place.width, 1)), float(std::max(place.height, 1))));
}

} // namespace

ConsoleView::ConsoleView()
    : recallPosition(0), replaceInput(false), lines(1), firstLine(0), scrollPending(false)
{
}

void ConsoleView::rememberInput(const std::string &line)
{
    if (!line.empty() && (recall.empty() || recall.back() != line))
        recall.push_back(line);
    recallPosition = recall.size();
}

void ConsoleView::setInputText(const char *text)
{
    input = text ? text : "";
    // An active widget edits a copy of its own; the callback replaces it.
    replaceInput = true;
}

void ConsoleView::setOutputText(const char *text)
{
    output = text ? text : "";
    shownOutput = withNewlines(output, lines);
    firstLine = std::min(firstLine, lines - 1);
}

void ConsoleView::lineScroll(int count)
{
    const long target = long(firstLine) + count;
    firstLine = int(std::max(0L, std::min(target, long(lines - 1))));
    scrollPending = true;
}

int ConsoleView::inputCallback(ImGuiInputTextCallbackData *data)
{
    ConsoleView *view = static_cast<ConsoleView *>(data->UserData);
    const std::string *replacement = nullptr;
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        // Down past the newest line comes back to an empty line.
        static const std::string empty;
        size_t &position = view->recallPosition;
        if (data->EventKey == ImGuiKey_UpArrow && position > 0)
            replacement = &view->recall[--position];
        else if (data->EventKey == ImGuiKey_DownArrow && position < view->recall.size())
            replacement = ++position < view->recall.size() ? &view->recall[position] : &empty;
    } else if (view->replaceInput) {
        view->replaceInput = false;
        replacement = &view->input;
    }
    if (replacement) {
        const std::string text = *replacement;
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, text.c_str(), text.c_str() + text.size());
    }
    return 0;
}

void ConsoleView::draw(FrameWindow &window, const TextControlPlace &inputPlace,
                       const TextControlPlace &outputPlace, bool &focusInput)
{
    int keyboard = 0;
    const float top = float(window.menuBarHeight());

    if (outputPlace.visible) {
        placeNextWindow(outputPlace, top);
        ControlWindowStyle style(1.0f);
        if (ImGui::Begin("##consoleOutput", nullptr,
                         controlWindowFlags | ImGuiWindowFlags_AlwaysVerticalScrollbar)) {
            const float lineHeight = ImGui::GetFontSize();
            const float padding = ImGui::GetStyle().FramePadding.y;
            if (scrollPending) {
                ImGui::SetScrollY(firstLine > 0 ? padding + lineHeight * float(firstLine) : 0.0f);
                scrollPending = false;
            } else {
                // The wheel and the scroll bar move the view too.
                const float scroll = std::max(0.0f, ImGui::GetScrollY() - padding);
                firstLine = std::min(int(scroll / lineHeight + 0.5f), lines - 1);
            }
            // The widget is as tall as its text: the window scrolls, line by line.
            const float textHeight = lineHeight * float(lines) + 2.0f * padding;
            const float height = std::max(textHeight, ImGui::GetContentRegionAvail().y);
            ImGui::InputTextMultiline("##history", &shownOutput, ImVec2(-FLT_MIN, height),
                                      ImGuiInputTextFlags_ReadOnly);
            if (ImGui::IsItemActive())
                keyboard = outputPlace.id;
        }
        ImGui::End();
    }

    if (inputPlace.visible) {
        placeNextWindow(inputPlace, top);
        const float frameHeight = ImGui::GetFrameHeight();
        ControlWindowStyle style(std::max(0.0f, (float(inputPlace.height) - frameHeight) / 2.0f));
        if (ImGui::Begin("##consoleInput", nullptr,
                         controlWindowFlags | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoScrollWithMouse)) {
            if (focusInput)
                ImGui::SetKeyboardFocusHere();
            ImGui::SetNextItemWidth(-FLT_MIN);
            const ImGuiInputTextFlags flags =
                ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackHistory;
            ImGui::InputText("##line", &input, flags, inputCallback, this);
            if (ImGui::IsItemActive()) {
                keyboard = inputPlace.id;
                focusInput = false;
            }
        }
        ImGui::End();
    }

    window.keyboardControl = keyboard;
}

} // namespace platform
