#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace pelorin {

// The one look of the program's message boxes: title "Pelorin", no icon, OK,
// the text as plain text with the program's line breaks.
void ShowMessageBox(QWidget* parent, const std::string& text);

// Runs `work` as an event handler: an error ends it and is shown in a message
// box with its full text (file, line and the system's reason included);
// memory that ran out shows as "Out of memory". Returns false when it failed.
bool RunHandler(QWidget* parent, const std::function<void()>& work,
                const std::function<void(const std::string&)>& show = {});

// A file-dialog filter of "description|pattern|description|pattern" pairs in
// the ";;"-separated form of Qt's file dialogs.
QString QtFileFilter(std::string_view pairs);

}  // namespace pelorin
