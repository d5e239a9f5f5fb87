// UTF-8 text of the program's own strings as the toolkit's strings.
#pragma once

#include <QString>

#include <string_view>

namespace velto::ui {

/// The text as a QString; bytes that aren't UTF-8 become replacement characters.
inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velto::ui
