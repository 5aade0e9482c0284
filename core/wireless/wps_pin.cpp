/*
 * Weights the last eight digits alternately: 12345670 gives 3 * 16 + 12 = 60 and passes.
 */
#include "core/wireless/wps_pin.h"

bool IsValidWPSPIN(uint32_t pin) {
  uint32_t sum = 0;
  for (int i = 0; i < 8; i++, pin /= 10) {
    sum += (pin % 10) * (i % 2 ? 3 : 1);  // d8 weighs 1, d7 3, ...
  }
  return sum % 10 == 0;
}
