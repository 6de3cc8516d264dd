// The start-menu file that outside plugins append to: an XML-like file read
// line by line, every tag on a line of its own. No XML parser is used on
// purpose: such files are hand-edited and rarely well formed, and the line
// rules below are what plugins were written against.
//
// A line containing "<NU2MENU>" opens the list of menus. Each menu is a block
// that starts with a line carrying an ID attribute and ends with "</MENU>";
// inside it every line is one tag whose TYPE says "POPUP" (a sub-menu named by
// MENUID) or "ITEM" (an entry; CMD "RUN" runs its FUNC).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class LineReader;

class TNu2Menu {
public:
    /// Reads one menu block from the reader, up to and including its
    /// "</MENU>" line or the end of the file.
    void Create(LineReader& reader);

    const std::string& ID() const { return id_; }
    size_t ItemCount() const { return items_.size(); }
    size_t PopupCount() const { return popups_.size(); }
    const std::string& ItemLine(size_t i) const { return items_.at(i); }
    const std::string& PopupLine(size_t i) const { return popups_.at(i); }
    /// The FUNC of item i when its CMD is "RUN", else empty.
    std::string ItemCommand(size_t i) const;
    std::string ItemCaption(size_t i) const;
    /// The program of item i's command, path functions rewritten.
    std::string ItemTarget(size_t i);
    /// The parameters of item i's command, path functions rewritten.
    std::string ItemParameters(size_t i);
    /// The window state of item i's "@Exec(..., n)": "1" normal, "2"
    /// minimised, "3" maximised, "4" hidden; empty without "@Exec(".
    std::string ItemShowState(size_t i) const;
    std::string PopupMenuId(size_t i) const;
    std::string PopupCaption(size_t i) const;
    /// Set when the menu runs a program or a path named the start menu's
    /// programs folder: the script then needs the start-menu variables.
    bool Flag() const { return flag_; }

    /// Splits a command at ".EXE" or, failing that, ".CMD" into the program
    /// (extension included) and the parameters after it, both rewritten by
    /// ConvertPathFunctions.
    void IsExecutable(std::string_view command, std::string& target, std::string& parameters);
    /// Rewrites the menu program's path functions into script variables.
    std::string ConvertPathFunctions(std::string_view text);

    /// The value of the first attribute named so (ASCII case ignored), one
    /// enclosing pair of double quotes removed; empty when absent.
    static std::string GetAttribute(const std::vector<std::string>& attributes, std::string_view name);
    /// Splits a tag line into name="value" attributes and returns the text
    /// after the tag's ">" (the caption, still followed by any closing tag).
    static std::string GetAttributes(std::string_view line, std::vector<std::string>& attributes);
    /// Splits "@Exec(command,n)" into the command and the number; without a
    /// number the number is "1"; without "@Exec(" the whole text is the
    /// command and the number is empty.
    static void ParseExec(std::string_view text, std::string& command, std::string& number);

private:
    std::string id_;
    std::vector<std::string> items_;
    std::vector<std::string> popups_;
    bool flag_ = false;
};

class TNu2MenuList {
public:
    void Add(std::unique_ptr<TNu2Menu> menu) { menus_.push_back(std::move(menu)); }
    size_t Count() const { return menus_.size(); }
    TNu2Menu& Menu(size_t i) { return *menus_.at(i); }
    /// The first menu whose ID equals the given one (ASCII case ignored); an
    /// empty ID gives the first menu; nullptr when there is none.
    TNu2Menu* FindMenu(std::string_view id);
    /// Adds the menus of the file. A file without "<NU2MENU>", a block
    /// without an ID or the end of the file ends the reading. False when the
    /// file cannot be opened.
    bool LoadFromFile(std::string_view path);

private:
    std::vector<std::unique_ptr<TNu2Menu>> menus_;
};

}  // namespace qs
