#pragma once
// UTF-8 (the program's text encoding) to Qt's strings.

#include <QString>
#include <string>

inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
