// A named store of name=value rows: the program's and the project's
// variables, a script's variables and macros, its interface values and the
// Run parameters all live in one each.
//
// Rows keep their order: a new name is appended, an existing one keeps its
// place and its first spelling. Names are compared ignoring case by the
// Windows-1252 fold. An index beside the rows keeps lookups constant-time, so
// stores of thousands of rows cost no more per line than small ones.
//
// A deleted row leaves a gap that the readers by position never see: the
// gaps are closed, in one pass, when the rows are next read by position or
// when they make up more than half the rows. Lookups and expansion pass over
// them, so a script that removes its variables one by one costs one line
// each. Reading rows by position may thus rearrange them: a store is read
// by one thread at a time (the build's).
#pragma once

#include "engine/ExpansionScope.h"
#include "engine/FoldedByte.h"
#include "services/DeveloperLogger.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

/// Which lines of a section LoadSection takes.
enum TLoadMode : int {
    lmAll = 0,        ///< every line
    lmVariables = 1,  ///< lines beginning with "%"
    lmMacros = 2,     ///< lines not beginning with "%"
};

class TVariablesManager {
public:
    /// An empty store; its developer-log category is "Var:" and the name.
    explicit TVariablesManager(std::string name);
    TVariablesManager(const TVariablesManager&) = delete;
    TVariablesManager& operator=(const TVariablesManager&) = delete;

    const std::string& Name() const { return name_; }

    /// Removes every row and clears `built`; `key` stays.
    void Clear();
    void SetVar(std::string_view name, std::string_view value);
    /// "name=value": split at the first "=", both sides trimmed. A text
    /// without "=" does nothing.
    void SetFromLine(std::string_view line);

    /// Empty when the name has no row.
    std::string GetVar(std::string_view name) const;
    /// The value read as a whole number; the default when it is none.
    std::int32_t GetInt(std::string_view name, std::int32_t defaultValue) const;
    /// "True"/"False" in any case, or a whole number (non-zero is true); the
    /// default for anything else.
    bool GetBool(std::string_view name, bool defaultValue) const;
    /// True when the row existed.
    bool Delete(std::string_view name);
    bool Exists(std::string_view name) const;

    std::size_t Count() const { return rows_.size() - gaps_; }
    /// Rows by position, from 0; std::out_of_range past the end.
    const std::string& Names(std::size_t index) const { return Rows().at(index).first; }
    const std::string& Values(std::size_t index) const { return Rows().at(index).second; }
    /// All rows in order, for the line expansion to read without copying.
    const VariableRows& Rows() const {
        CloseGaps();
        return rows_;
    }

    /// Undoes the line escapes in every value.
    void UnescapeValues();
    /// Puts the text before and after every value.
    void WrapValues(std::string_view text);
    /// Sets every row of the other store here, in its order, logging each.
    void CopyFrom(const TVariablesManager& other);
    /// CopyFrom without the log lines.
    void MergeFrom(const TVariablesManager& other);
    /// Moves every macro row (a name that is not empty and does not begin
    /// with "%") into the other store, last row first, with the blanks of its
    /// value written "#$s".
    void MoveMacrosTo(TVariablesManager& target);

    /// Clears the store and fills it from the section of the file. The
    /// section starts after a line equal to "[section]" (ASCII case ignored,
    /// nothing trimmed) and ends at a trimmed line beginning with "["; its
    /// lines are trimmed, empty ones skipped, the rest filtered by the mode
    /// and set as "name=value" lines (comment lines are not special). Other
    /// modes load nothing. True when the section was found.
    bool LoadSection(std::string_view file, std::string_view section, int mode);
    bool LoadFromSection(std::string_view file, std::string_view section) {
        return LoadSection(file, section, lmAll);
    }

    /// Replaces, row by row in order, every occurrence of the row's name in
    /// the text by its value, ignoring case; replaced text is searched again
    /// only by later rows. With a marker, expansion stops after the first row
    /// that leaves the text without the marker.
    std::string Expand(std::string_view text, std::string_view marker = {}) const;
    /// Expand on the text itself, which then needs no copy when nothing occurs.
    void ExpandInPlace(std::string& text, std::string_view marker = {}) const;
    /// Whether the name of a row occurs in the text (ignoring case): Expand
    /// leaves a text without one as it is.
    bool AnyNameOccurs(std::string_view text) const;

    /// Set when the store was filled from its sources.
    bool built = false;
    /// The MD5 of the file the store was last filled from.
    std::string key;

private:
    struct FoldHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
    };
    struct FoldEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using Index = std::unordered_map<std::string, std::size_t, FoldHash, FoldEqual>;

    void Set(std::string_view name, std::string_view value, bool logged);
    /// False when no row can have the name (its length or end bytes are no
    /// name's); true says nothing.
    bool MayHold(std::string_view name) const;
    Index::const_iterator Find(std::string_view name) const;
    void RebuildIndex();
    /// Drops the rows deleted since the last call and moves the index along.
    void CloseGaps() const;
    bool IsGap(std::size_t row) const { return gaps_ != 0 && deleted_[row]; }
    void AddLength(std::size_t length);
    void RemoveLength(std::size_t length);
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    /// Whether looking the text's substrings up costs less than searching
    /// the text for every row (both give the same result).
    bool IndexIsCheaper(std::string_view text) const;
    void ExpandByIndex(std::string& result, std::string_view marker) const;
    /// Adds the rows from `lowestRow` on whose names occur in the text
    /// starting at a position in [firstStart, endStart).
    /// Calls `visit` with the row of each name occurring at a start in
    /// [firstStart, endStart) until it returns false.
    template <class Visit>
    void VisitOccurringRows(std::string_view text, std::size_t firstStart, std::size_t endStart, Visit visit) const;
    void AddOccurringRows(std::string_view text, std::size_t firstStart, std::size_t endStart,
                          std::size_t lowestRow, std::set<std::size_t>& rows) const;
    /// Replaces every occurrence of the row's name; false when there is none.
    /// `spans` receives where the inserted values lie in the new text.
    bool ReplaceRow(std::string& text, std::size_t row, std::vector<Span>& spans) const;

    std::string name_;
    TLogger logger_;
    // Closing the gaps changes no row a reader can see, so const readers do it.
    mutable VariableRows rows_;
    mutable Index index_;
    /// Beside rows_ while there are gaps: which rows are deleted.
    mutable std::vector<bool> deleted_;
    mutable std::size_t gaps_ = 0;
    /// How many names there are of each length, so Expand can look names up
    /// by the text's substrings instead of searching the text for every row.
    std::map<std::size_t, std::size_t> nameLengths_;
    /// The distinct lengths in nameLengths_, ascending, for the scans to walk.
    std::vector<std::size_t> lengths_;
    /// Their sum.
    std::size_t lengthSum_ = 0;
    /// The first and last bytes of the names in every case: a text position
    /// where no name can begin or end needs no lookup. Deleting a name leaves
    /// its bytes marked, which only costs a lookup now and then.
    ByteFlags firstBytes_{};
    ByteFlags lastBytes_{};
    /// The one byte every name begins with, when that byte has no other
    /// case; else one of the two marks below.
    static constexpr int kNoFirstByte = -2;
    static constexpr int kManyFirstBytes = -1;
    int onlyFirstByte_ = kNoFirstByte;
    /// The first position in [from, stop) where a name can begin; stop when none.
    std::size_t NextStart(std::string_view text, std::size_t from, std::size_t stop) const;
    void NoteNameBytes(std::string_view name);
};

}  // namespace qs
