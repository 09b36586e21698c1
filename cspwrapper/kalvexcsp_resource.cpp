// The provider signature resource (id 666) the module carries. Its bytes come
// from the platform's provider-signing process; the module only carries them.

#include <cstddef>

extern "C" {
__attribute__((visibility("default"))) extern const unsigned char kalvexcspSignatureResource666[144];
__attribute__((visibility("default"))) extern const std::size_t kalvexcspSignatureResource666Size;
const unsigned char kalvexcspSignatureResource666[144] = {};
const std::size_t kalvexcspSignatureResource666Size = sizeof kalvexcspSignatureResource666;
}
