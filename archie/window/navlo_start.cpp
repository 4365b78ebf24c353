/*
 * Builds the arguments and environment for starting navlo, and can start it detached. Texts are
 * checked before they become arguments; a refusal travels as an empty list, which
 * StartNavloDetached answers with false.
 */
#include "archie/window/navlo_start.h"

#include <QProcess>

namespace {

bool IsBlankOrControl(char c) {
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and
    // would count as a control character.
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

bool HoldsBlankOrControl(const std::string& text) {
    for (const char c : text)
        if (IsBlankOrControl(c))
            return true;
    return false;
}

bool HoldsControl(const std::string& text) {
    // A plain blank is let through, while tabs and line breaks still count as controls.
    for (const char c : text)
        if (c != ' ' && IsBlankOrControl(c))
            return true;
    return false;
}

} // namespace

std::string SizeArgument(const std::string& sizeText) {
    std::size_t begin = 0;
    while (begin < sizeText.size() && (sizeText[begin] == ' ' || sizeText[begin] == '\t'))
        ++begin;
    std::size_t end = begin;
    // Stops at a control character as well as at a blank. Since the loop above skips just spaces
    // and tabs, a text starting with a line break gives an empty string, as does one of blanks
    // alone.
    while (end < sizeText.size() && !IsBlankOrControl(sizeText[end]))
        ++end;
    return sizeText.substr(begin, end - begin);
}

QStringList NavloGetArguments(const std::string& url, const std::string& size,
                              const std::string& localPath) {
    // navlo takes each argument whole, so a folder with a blank in its name is fine; the
    // address and the size come from a server and must be single words.
    if (url.empty() || HoldsBlankOrControl(url) || HoldsBlankOrControl(size) ||
        HoldsControl(localPath))
        return {};
    QStringList arguments{QStringLiteral("-get"), QString::fromStdString(url),
                          QStringLiteral("size:") + QString::fromStdString(size)};
    if (!localPath.empty())
        arguments << QStringLiteral("as:") + QString::fromStdString(localPath);
    return arguments;
}

QProcessEnvironment HiddenStartEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSTRELLO_START_HIDDEN"), QStringLiteral("1"));
    return environment;
}

bool StartNavloDetached(const std::string& navloPath, const QStringList& arguments) {
    if (arguments.isEmpty())
        return false;
    QProcess process;
    process.setProgram(QString::fromStdString(navloPath));
    process.setArguments(arguments);
    process.setProcessEnvironment(HiddenStartEnvironment());
    // The detached program gets an empty input instead of sharing this one's.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}
