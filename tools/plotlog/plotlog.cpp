// plotlog: draws the frame times of a playback log (demo.log) as a graph, one
// line per pass through the demo, milliseconds up and frames across, and
// writes it as a PNG picture with the image library. Text is drawn with a
// small built-in bitmap font.
#include "console/DemoRecorder.h"
#include "core/Options.h"
#include "image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char description[] =
    "Draws the frame times of a playback log (the demo.log that demo playback\n"
    "and --benchmark write) as a graph: one line per pass through the demo,\n"
    "frame time in milliseconds up, frame number across. The picture is\n"
    "written in the format the output's extension names (.png, .jpg, .tga,\n"
    ".bmp, .pcx, .dds).\n";

const int imageWidth = 960, imageHeight = 540;
const int plotLeft = 80, plotRight = imageWidth - 24, plotTop = 48, plotBottom = imageHeight - 56;

struct Colour {
    unsigned char r, g, b;
};

const Colour black = {0, 0, 0}, grid = {222, 222, 222}, grey = {90, 90, 90};
const Colour passColours[] = {
    {31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
    {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {23, 190, 207},
};
const int passColourCount = sizeof passColours / sizeof passColours[0];

// 5 x 7 glyphs, one byte per row from the top, bit 4 the leftmost column.
struct Glyph {
    char c;
    unsigned char rows[7];
};

const Glyph glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
};
// Characters the font lacks: a hollow box.
const unsigned char missingGlyph[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

const unsigned char *glyphRows(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a'); // capitals are drawn as small letters
    for (const Glyph &glyph : glyphs)
        if (glyph.c == c)
            return glyph.rows;
    return missingGlyph;
}

class Canvas {
public:
    Canvas(int width, int height)
        : width(width), height(height), pixels(size_t(width) * size_t(height) * 3, 255)
    {
    }

    void plot(int x, int y, Colour colour)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        unsigned char *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }

    void fill(int x0, int y0, int x1, int y1, Colour colour)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                plot(x, y, colour);
    }

    // Bresenham's line, thickness one pixel (or two, doubled downwards).
    void line(int x0, int y0, int x1, int y1, Colour colour, bool thick = false)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            plot(x0, y0, colour);
            if (thick)
                plot(x0, y0 + 1, colour);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    // Text with its top-left corner at (x, y); each glyph cell is 6 x 8
    // pixels times scale.
    void text(int x, int y, const std::string &s, Colour colour, int scale = 1)
    {
        for (char c : s) {
            const unsigned char *rows = glyphRows(c);
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < 5; ++column)
                    if (rows[row] & (0x10 >> column))
                        fill(x + column * scale, y + row * scale, x + column * scale + scale - 1,
                             y + row * scale + scale - 1, colour);
            x += 6 * scale;
        }
    }
    static int textWidth(const std::string &s, int scale = 1) { return int(s.size()) * 6 * scale; }

    // In the format the name's extension asks for.
    bool save(const char *path) const
    {
        unsigned char *buffer = static_cast<unsigned char *>(malloc(pixels.size()));
        if (!buffer)
            return false;
        memcpy(buffer, pixels.data(), pixels.size());
        Image image;
        image.setPixels(buffer, width, height, FORMAT_RGB8, true, false);
        return image.saveImage(path, true, 90);
    }

private:
    int width, height;
    std::vector<unsigned char> pixels;
};

// A step of 1, 2 or 5 times a power of ten giving about `ticks` divisions.
double niceStep(double range, int ticks)
{
    if (!(range > 0))
        return 1;
    const double raw = range / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw)
            return m * magnitude;
    return 10 * magnitude;
}

std::string number(double value, double step)
{
    char text[32];
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void drawGraph(Canvas &canvas, const std::vector<std::vector<float>> &passes,
               const std::string &logName)
{
    size_t longest = 0;
    double slowest = 0;
    for (const auto &pass : passes) {
        longest = std::max(longest, pass.size());
        for (float t : pass)
            slowest = std::max(slowest, 1000.0 * t);
    }

    const double yStep = niceStep(slowest > 0 ? slowest : 1, 6);
    const double yMax = std::max(yStep, std::ceil(slowest / yStep) * yStep);
    const double lastFrame = longest > 1 ? double(longest - 1) : 1;
    const double xStep = std::max(1.0, niceStep(lastFrame, 8));
    const double xRange = std::ceil(lastFrame / xStep) * xStep;
    auto xOf = [&](double frame) {
        return plotLeft + int(std::lround((plotRight - plotLeft) * frame / xRange));
    };
    auto yOf = [&](double ms) {
        return plotBottom - int(std::lround((plotBottom - plotTop) * ms / yMax));
    };

    for (double ms = 0; ms <= yMax + yStep / 2; ms += yStep) {
        const int y = yOf(ms);
        canvas.line(plotLeft, y, plotRight, y, grid);
        const std::string label = number(ms, yStep);
        canvas.text(plotLeft - 8 - Canvas::textWidth(label, 2), y - 7, label, grey, 2);
    }
    for (double frame = 0; frame <= xRange + xStep / 2; frame += xStep) {
        const int x = xOf(frame);
        canvas.line(x, plotTop, x, plotBottom, grid);
        const std::string label = number(frame, 1);
        canvas.text(x - Canvas::textWidth(label, 2) / 2, plotBottom + 8, label, grey, 2);
    }
    canvas.line(plotLeft, plotTop, plotLeft, plotBottom, black);
    canvas.line(plotLeft, plotBottom, plotRight, plotBottom, black);
    canvas.text(8, 12, "ms", black, 2);
    canvas.text(plotRight - Canvas::textWidth("frames", 2), plotBottom + 30, "frames", black, 2);
    canvas.text(plotLeft + 40, 12, "frame times: " + baseName(logName), black, 2);

    for (size_t p = 0; p < passes.size(); ++p) {
        const Colour colour = passColours[p % passColourCount];
        const auto &pass = passes[p];
        for (size_t i = 0; i < pass.size(); ++i) {
            const int x = xOf(double(i)), y = yOf(1000.0 * pass[i]);
            if (i == 0)
                canvas.fill(x - 1, y - 1, x + 1, y + 1, colour);
            else
                canvas.line(xOf(double(i - 1)), yOf(1000.0 * pass[i - 1]), x, y, colour, true);
        }
    }

    // The legend, top right inside the plot.
    const size_t shown = std::min<size_t>(passes.size(), 10);
    for (size_t p = 0; p < shown; ++p) {
        std::string label = "pass " + std::to_string(p + 1);
        if (p == shown - 1 && shown < passes.size())
            label += " of " + std::to_string(passes.size());
        const int y = plotTop + 8 + int(p) * 18;
        const int x = plotRight - 12 - Canvas::textWidth(label, 2) - 24;
        canvas.fill(x, y + 4, x + 16, y + 8, passColours[p % passColourCount]);
        canvas.text(x + 24, y, label, black, 2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const ProgramSpec program = {"plotlog", "LOG OUTPUT", description};
    OptionParser parser(program, OptionTable(), argc, argv);
    std::vector<std::string> files;
    for (OptionStep step; (step = parser.next()) != OPTIONS_END;) {
        if (step == OPTIONS_EXIT)
            return 0;
        if (step != OPTIONS_OPERAND)
            return 2;
        files.push_back(parser.value);
    }
    if (files.size() != 2) {
        parser.usageError("expected a log and an output file");
        return 2;
    }

    std::vector<std::vector<float>> passes;
    std::string error;
    if (!readDemoLog(files[0].c_str(), passes, error)) {
        fprintf(stderr, "plotlog: %s\n", error.c_str());
        return 1;
    }
    size_t frames = 0;
    for (const auto &pass : passes)
        frames += pass.size();
    if (frames == 0) {
        fprintf(stderr, "plotlog: %s: no frame times to draw\n", files[0].c_str());
        return 1;
    }

    Canvas canvas(imageWidth, imageHeight);
    drawGraph(canvas, passes, files[0]);
    if (!canvas.save(files[1].c_str())) {
        const char *reason = Image::getLastError();
        if (reason && *reason)
            fprintf(stderr, "plotlog: %s\n", reason); // names the file
        else
            fprintf(stderr, "plotlog: could not write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
