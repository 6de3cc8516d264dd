// Rich text files (RTF) as a script's text box shows them. Only what such
// files use for reading matters: paragraphs and line breaks, bold, italic,
// underline, font sizes, colours from the colour table, Windows-1252 and
// Unicode characters. Font tables, pictures, style sheets and other
// destinations are passed over; an unknown control word is ignored.
#pragma once

#include <QColor>
#include <QString>

#include <string_view>
#include <vector>

class QTextDocument;

namespace qs {

/// A stretch of text in one format. Line breaks are "\n".
struct RtfRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    /// Points; 0 for the document's default size.
    int pointSize = 0;
    /// Invalid for the default colour.
    QColor color;
};

/// Whether the bytes are a rich text file ("{\rtf" at the start).
bool LooksLikeRtf(std::string_view bytes);
/// The runs of the text, neighbours of the same format merged. Never fails:
/// damaged or cut files give what could be read.
std::vector<RtfRun> ReadRtf(std::string_view bytes);
/// Replaces the document's content by the runs.
void FillDocument(QTextDocument& document, const std::vector<RtfRun>& runs);

}  // namespace qs
