/*
 * Puts texts and errors before the user and translates file-dialog filters. RunHandler sends a
 * failure's text to the caller's callback, or to ShowMessageBox when there is none. The functions
 * share no state.
 */
#include "windowkit/WindowKit.h"

#include "core/PelorinError.h"
#include "picture/QtText.h"

#include <QMessageBox>

#include <new>
#include <vector>

namespace pelorin {

void ShowMessageBox(QWidget* parent, const std::string& text) {
    QString t = FromUtf8(ShortenMessage(text));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pelorin"), t, QMessageBox::Ok, parent);
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool RunHandler(QWidget* parent, const std::function<void()>& work,
                const std::function<void(const std::string&)>& show) {
    auto report = [&](const std::string& text) {
        if (show)
            show(text);
        else
            ShowMessageBox(parent, text);
    };
    // bad_alloc derives from std::exception, so its handler must come first or the user would read
    // the library's what() text.
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        // The work's memory is free again once it has unwound; the window
        // lives on.
        report(kOutOfMemory);
        return false;
    } catch (const std::exception& error) {
        report(error.what());
        return false;
    }
}

QString QtFileFilter(std::string_view pairs) {
    std::vector<std::string_view> parts;
    // Cuts at each bar and keeps empty parts, so even indexes stay descriptions and odd ones
    // patterns: "A|*.a|B|*.b" gives four parts.
    for (std::size_t start = 0;;) {
        const std::size_t bar = pairs.find('|', start);
        parts.push_back(pairs.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::string filter;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (!filter.empty()) filter += ";;";
        const std::string_view description = parts[i];
        filter += description;
        // A last description without a pattern is kept as it stands.
        if (i + 1 >= parts.size()) break;
        // Qt reads the patterns from the parentheses of the description, as a
        // blank-separated list.
        std::string patterns(parts[i + 1]);
        for (char& c : patterns)
            if (c == ';') c = ' ';
        // Compared after the blanks are in, parentheses included, so "Legends (*.leg)" with
        // "*.leg" is not given its patterns twice.
        if (description.find("(" + patterns + ")") == std::string_view::npos) filter += " (" + patterns + ")";
    }
    return FromUtf8(filter);
}

}  // namespace pelorin
