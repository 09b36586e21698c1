/*
 * Runs three DES keys as one pass over three adjacent schedules, which expandSchedules must fill
 * before a block is processed.
 */
#include "lasym/ladestriple.h"

#include "labasic/lasecure.h"

LaDesTriple::~LaDesTriple() { laSecureZero(schedules, sizeof schedules); }

bool LaDesTriple::refusesKeys(const LaOctet *keys) const {
    return checkWeakKeys && laDesIsWeakKey(keys, 3);
}

void LaDesTriple::expandSchedules(const LaOctet *keys, bool reverseMiddle) {
    for (unsigned int i = 0; i < 3; ++i) {
        laDesKeySchedule(keys + 8 * i, schedules + i * LA_DES_SCHEDULE_WORDS);
    }
    // Skipping one schedule length lands on K2, so only the middle key changes direction.
    if (reverseMiddle) laDesReverseSchedule(schedules + LA_DES_SCHEDULE_WORDS);
}

void LaDesTriple::_encryptBlock(const LaOctet *input, LaOctet *output) {
    laDesCrypt(schedules, 3, false, input, output);
}

void LaDesTriple::_decryptBlock(const LaOctet *input, LaOctet *output) {
    laDesCrypt(schedules, 3, true, input, output);
}
