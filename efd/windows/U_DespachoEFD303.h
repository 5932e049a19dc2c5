#pragma once

namespace korvo {

// Registers the generators of layout codes "014", "015" and "016" with the
// EFD dispatcher.
void RegistraGeradoresEFD303();

} // namespace korvo
