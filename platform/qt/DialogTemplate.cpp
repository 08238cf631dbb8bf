/*
 * Turns JSON from the program's built-in resources into dialog templates. LoadDialogTemplate reads
 * the file for a number, maps each control's kind through KindOf and replaces texts starting with
 * '@' through MakerText. Absent fields fall back to defaults, but an unknown kind rejects the
 * whole template.
 */
#include "platform/qt/DialogTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace {

// A file that is absent, malformed or holds something other than an object gives an empty object,
// so callers have one case to test.
QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::optional<DialogControl::Kind> KindOf(const QString& name)
{
    static const std::map<QString, DialogControl::Kind> kinds{
        {"static", DialogControl::Static},   {"bitmap", DialogControl::Bitmap},
        {"groupbox", DialogControl::GroupBox}, {"edit", DialogControl::Edit},
        {"button", DialogControl::Button},   {"defbutton", DialogControl::DefButton},
        {"checkbox", DialogControl::CheckBox},
        {"spin", DialogControl::Spin},       {"combo", DialogControl::Combo},
        {"listbox", DialogControl::ListBox}, {"progress", DialogControl::Progress},
    };
    const auto kind = kinds.find(name);
    return kind == kinds.end() ? std::nullopt : std::optional(kind->second);
}

} // namespace

std::string MakerText(const std::string& key)
{
    // Read on the first call and kept for the rest of the run. An unknown key gives an empty
    // string.
    static const QJsonObject maker = ReadJson(":/maker.json");
    return maker.value(QString::fromStdString(key)).toString().toStdString();
}

std::optional<DialogTemplate> LoadDialogTemplate(int id)
{
    const QJsonObject json = ReadJson(QString(":/dialogs/%1.json").arg(id));
    if (json.isEmpty())
        return std::nullopt;
    DialogTemplate result;
    result.caption = json.value("caption").toString().toStdString();
    const QJsonArray size = json.value("size").toArray();
    // An absent or short array yields undefined values, which toInt turns into 0.
    result.width = size.at(0).toInt();
    result.height = size.at(1).toInt();
    for (const QJsonValue& value : json.value("controls").toArray()) {
        const QJsonObject object = value.toObject();
        const std::optional<DialogControl::Kind> kind = KindOf(object.value("kind").toString());
        // Controls read so far are discarded too, so a caller never gets a partial dialog.
        if (!kind)
            return std::nullopt;
        DialogControl control;
        control.id = object.value("id").toInt(-1);
        control.kind = *kind;
        control.text = object.value("text").toString().toStdString();
        // "@name" becomes MakerText("name"). There is no escape, so a literal text cannot begin
        // with '@'.
        if (control.text.starts_with('@'))
            control.text = MakerText(control.text.substr(1));
        const QJsonArray rect = object.value("rect").toArray();
        control.rect = {rect.at(0).toInt(), rect.at(1).toInt(), rect.at(2).toInt(), rect.at(3).toInt()};
        // Flags are stored unchecked; a misspelled one merely never matches in Has.
        for (const QJsonValue& flag : object.value("style").toArray())
            control.style.push_back(flag.toString().toStdString());
        result.controls.push_back(std::move(control));
    }
    return result;
}
