// Dialog templates kept as data: res/dialogs/*.json, built into the program.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Left, top, width and height in dialog units.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DialogControl {
    enum Kind { Static, Bitmap, GroupBox, Edit, Button, DefButton, CheckBox, Spin, Combo, ListBox, Progress };

    int id = -1;
    Kind kind = Static;
    std::string text;
    DialogRect rect;
    std::vector<std::string> style;

    bool Has(const std::string& flag) const { return std::find(style.begin(), style.end(), flag) != style.end(); }
};

struct DialogTemplate {
    std::string caption;
    int width = 0;
    int height = 0;
    std::vector<DialogControl> controls;
};

// No value when the program holds no template of that number.
std::optional<DialogTemplate> LoadDialogTemplate(int id);

// A text of the maker's (res/maker.json.in), such as "copyright"; a template text "@copyright"
// stands for it.
std::string MakerText(const std::string& key);
