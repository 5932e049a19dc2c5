#include "core/FormatSettings.h"

namespace korvo {

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

} // namespace korvo
