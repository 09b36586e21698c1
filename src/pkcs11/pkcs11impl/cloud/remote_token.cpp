#include "cloud/remote_token.h"

namespace quenzelcloud {

bool zVeraToken::usesSignService() const { return true; }
std::string zVeraToken::kindName() const { return kKind; }

bool kLomaToken::usesSignService() const { return true; }
std::string kLomaToken::kindName() const { return kKind; }

bool jPeltToken::usesSignService() const { return false; }
std::string jPeltToken::kindName() const { return kKind; }

}  // namespace quenzelcloud
