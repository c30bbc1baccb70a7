#include "fsys/charset_settings.h"

// A build whose file services read no settings file (Windows): no file has
// settings, and --editorconfig is refused.

namespace sorvane::fsys {

bool charsetSettingsBuilt()
{
    return false;
}

std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& /*services*/)
{
    return nullptr;
}

} // namespace sorvane::fsys
