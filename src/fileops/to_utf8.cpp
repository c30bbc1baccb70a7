/*
 * Converts a file to UTF-8 from the form its mark names, feeding its bytes through a converter
 * while changeOpenFile runs the change. The converter outlives that call, so the fault behind a
 * refused change can still be read from it.
 */
#include "fileops/to_utf8.h"

namespace sorvane::fileops {

namespace {

class Utf8Transform : public fsys::ByteTransform {
public:
    explicit Utf8Transform(base::UtfForm form) : converter_(form) {}
    bool feed(std::string_view bytes, std::string& out) override { return converter_.feed(bytes, out); }
    bool finish(std::string&) override { return converter_.finish(); }
    const base::ToUtf8& converter() const { return converter_; }

private:
    base::ToUtf8 converter_;
};

} // namespace

ConversionDone convertToUtf8(const fsys::FileServices& services, const fsys::FileRef& file,
                             base::UtfForm form, const ChangeOptions& options)
{
    Utf8Transform transform(form);
    ChangeSteps steps;
    steps.prefix = std::string(base::utfFormMark(form));
    // The UTF-16 LE mark FF FE also begins the UTF-32 LE mark FF FE 00 00, so the prefix alone
    // would match both.
    if (form == base::UtfForm::utf16le)
        steps.notPrefix = std::string(base::utfFormMark(base::UtfForm::utf32le));
    steps.rewrite = [&](const fsys::OpenFile& open) {
        return services.rewriteOpen(open, steps.prefix, transform, options.modTime);
    };
    // The services know the backup of a file made UTF-8 as they know that of
    // a strip (its text is the file's bytes).
    steps.backupOfNow = [&](const fsys::BackupPlace& place) {
        return services.matchBackup(file, place, std::string(kMark, kMarkSize), fsys::BackupStep::look) ==
               fsys::BackupMatch::matches;
    };
    ConversionDone done;
    // Fills only the base part: fault and faultOffset keep none and 0 unless the change was
    // refused.
    static_cast<ChangeDone&>(done) = changeOpenFile(services, file, steps, options);
    if (done.refused) {
        done.fault = transform.converter().fault();
        done.faultOffset = transform.converter().faultOffset();
    }
    return done;
}

} // namespace sorvane::fileops
