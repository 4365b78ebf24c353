/*
 * Turns the bytes of a macro file into CMacro objects and back. Reading loads the whole file into
 * memory and then rebuilds each macro and its steps through one shared class-tag reader. Writing
 * checks the counts first and then streams the same fields through WriteMacros. Format errors
 * travel as exceptions inside the parser and leave it as a MacroFileResult, so a caller gets the
 * complete list or an empty one. Reader and writer must stay mirror images: a field added to one
 * has to be added to the other at the same place.
 */
#include "macro/macro_file.h"

#include <cstdio>
#include <new>
#include <vector>

#include "common/archive.h"
#include "common/read_whole_file.h"
#include "common/string_ids.h"
#include "macro/macro_steps.h"
#include "macro/object_archive.h"

namespace {

constexpr char kMacroClassName[] = "CMacro";

// The class name in the tag selects the factory that makes the step. An unknown name ends the
// parse of the whole file, not just of this step.
std::unique_ptr<CMacroStep> ReadStep(CArchiveReader& in, CClassTagReader& tags) {
    const std::string& className = tags.ReadObjectTag(kMacroSchema);
    const MacroStepClass* stepClass = FindStepClass(className);
    if (stepClass == nullptr)
        throw CArchiveFormatError("a step class the program does not have");
    std::unique_ptr<CMacroStep> step = stepClass->create();
    // The value is ignored, but its bytes must be consumed, or the property count would be read
    // from them.
    in.ReadU32(); // reserved
    for (std::uint16_t n = ReadCount(in); n > 0; --n) {
        // The name is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated: with two ReadText calls in one argument list, name and value
        // could be swapped.
        std::string name = in.ReadText();
        // When a step repeats a property name, the last value wins.
        step->Properties().insert_or_assign(std::move(name), in.ReadText());
    }
    return step;
}

std::unique_ptr<CMacro> ReadMacro(CArchiveReader& in, CClassTagReader& tags) {
    if (tags.ReadObjectTag(kMacroSchema) != kMacroClassName)
        throw CArchiveFormatError("a step where a macro belongs");
    auto macro = std::make_unique<CMacro>(in.ReadText());
    for (std::uint16_t n = ReadCount(in); n > 0; --n)
        macro->AppendStep(ReadStep(in, tags));
    return macro;
}

} // namespace

std::string MacroFilePath(const std::string& folder) {
    return folder + "/" + kMacroFileName;
}

MacroList ParseMacroFile(std::span<const std::uint8_t> bytes, MacroFileResult& result) {
    result = MacroFileResult{};
    try {
        CArchiveReader in(bytes);
        CClassTagReader tags(in);
        // The list lives inside the try block, so an exception destroys the macros read so far and
        // the empty list below is returned instead.
        MacroList macros;
        for (std::uint16_t n = ReadCount(in); n > 0; --n)
            macros.push_back(ReadMacro(in, tags));
        return macros;
    } catch (const CArchiveFormatError& e) {
        result.error = MacroFileResult::Error::InvalidFormat;
        result.detail = e.what();
    } catch (const std::bad_alloc&) {
        result.error = MacroFileResult::Error::OutOfMemory;
    }
    return {};
}

MacroList ReadMacroFile(const std::string& path, MacroFileResult& result) {
    result = MacroFileResult{};
    std::vector<std::uint8_t> bytes;
    try {
        bool notOpened = false;
        // The two errors must stay apart: CMacroCollection::SaveMacros takes NotOpened as a file
        // with no macros and goes on to write, while ReadFailed stops the save and leaves the file
        // as it is.
        if (!ReadWholeFile(path, bytes, result.detail, &notOpened)) {
            result.error =
                notOpened ? MacroFileResult::Error::NotOpened : MacroFileResult::Error::ReadFailed;
            return {};
        }
    } catch (const std::bad_alloc&) {
        result.error = MacroFileResult::Error::OutOfMemory;
        return {};
    }
    return ParseMacroFile(bytes, result);
}

MacroRefs Refs(const MacroList& macros) {
    MacroRefs refs;
    refs.reserve(macros.size());
    for (const auto& macro : macros)
        refs.push_back(macro.get());
    return refs;
}

MacroFileResult CheckMacroCounts(const MacroRefs& macros) {
    MacroFileResult result;
    // Fills the captured result and returns a copy of it, so one return statement both records the
    // refusal and leaves. SaveMacros formats `message` with `detail`; the detail is empty when the
    // list itself is too long, as no single macro is to blame.
    const auto tooLarge = [&result](unsigned message, const std::string& name) {
        result.error = MacroFileResult::Error::TooLarge;
        result.message = message;
        result.detail = name;
        return result;
    };
    if (macros.size() > kMaxMacroFileCount)
        return tooLarge(IDS_MACROS_TOO_MANY, {});
    for (const auto& macro : macros) {
        if (macro->Steps().size() > kMaxMacroFileCount)
            return tooLarge(IDS_MACRO_TOO_MANY_STEPS, macro->GetName());
        for (const auto& step : macro->Steps())
            if (step->Properties().size() > kMaxMacroFileCount)
                return tooLarge(IDS_MACRO_STEP_TOO_MANY_PROPERTIES, macro->GetName());
    }
    return result;
}

void WriteMacros(CArchiveWriter& out, const MacroRefs& macros) {
    CClassTagWriter tags(out);
    WriteCount(out, macros.size());
    for (const auto& macro : macros) {
        tags.WriteObjectTag(kMacroClassName, kMacroSchema);
        out.WriteText(macro->GetName());
        WriteCount(out, macro->Steps().size());
        for (const auto& step : macro->Steps()) {
            // ReadStep looks this name up with FindStepClass, so renaming a step class makes files
            // that already hold it unreadable.
            tags.WriteObjectTag(step->GetRuntimeClass().name, kMacroSchema);
            out.WriteU32(0);
            WriteCount(out, step->Properties().size());
            for (const auto& [name, value] : step->Properties()) {
                out.WriteText(name);
                out.WriteText(value);
            }
        }
    }
}

MacroFileResult WriteMacroFile(const MacroList& macros, const std::string& path) {
    return WriteMacroFile(Refs(macros), path);
}

MacroFileResult WriteMacroFile(const MacroRefs& macros, const std::string& path) {
    MacroFileResult result = CheckMacroCounts(macros);
    if (!result.ok())
        return result;
    const ArchiveFileWrite written =
        WriteArchiveFile(path, [&macros](CArchiveWriter& out) { WriteMacros(out, macros); });
    // A further error kind in ArchiveFileWrite has to be mapped here too; otherwise the result
    // stays ok and the save counts as written.
    if (written.error == ArchiveFileWrite::Error::OutOfMemory) {
        result.error = MacroFileResult::Error::OutOfMemory;
    } else if (written.error == ArchiveFileWrite::Error::WriteFailed) {
        result.error = MacroFileResult::Error::WriteFailed;
        result.detail = written.detail;
        result.code = written.code;
    }
    result.written = result.ok();
    return result;
}
