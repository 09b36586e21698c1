#include "src/orvalis-zVeraConfiguration/services/zveraserviceconfig.h"

namespace ActivationService {

const ActivationServiceConfig &activationServiceConfig() {
    static const ActivationServiceConfig config;
    return config;
}

}  // namespace ActivationService

namespace KeysService {

const KeysServiceConfig &keysServiceConfig() {
    static const KeysServiceConfig config;
    return config;
}

}  // namespace KeysService
