#pragma once
// What a credited payment changes in the activity registry, which is built above the shops: one slot per change,
// named after the registry's operation, filled by the activities' builders (`fill("events", ...)`). The payment
// refresh has already written the player record's fields (`firstpay`, `conpay_days`, `actconpay_days`) when it
// calls them; an empty slot does nothing (the registry is not built), and each slot itself checks that its kind
// is present. A run part: whichever of the shops and the activities is built first makes it.
#include <nlohmann/json.hpp>

#include "ui/frame/frame_seams.h"

struct ChargeActivitySeams {
  // The registry's records and claim marks from the "user/payinfo" payload (ActivityRegistry::paymentRefreshed):
  // the continuous-charge kinds (IsConpayCanReward, IsTempConpayCanReward), the VIP benefit (IsActVipCanReward),
  // the first charge (IsShouchongCanReward), the new-server record with its countdown, the old-server `accpay`,
  // the turntable's `left` (IsZhuanCanReward).
  FrameSeam<void(const nlohmann::json& payinfo)> paymentRefreshed{"Activity_ActArr:paymentRefreshed"};
  // Then both accumulated-charge kinds' `canReward` (IsLeijiCanReward for the new-server kind,
  // IsLaofuLeijiCanReward for the old-server kind), so a tier that the payment reached gets its red dot.
  FrameSeam<void()> IsLeijiCanReward{"Activity_ActArr:IsLeijiCanReward"};

  // ---- the panels on show, redrawn after that (each only when visible)
  // The shared continuous-charge panel's kind on show: setConAct (newbie) or setTempConAct (old server); another
  // kind on it is left alone. Called when the payload carries `conpay_days`.
  FrameSeam<void()> setConAct{"Activity_ActArr:setConAct"};
  // The first-charge panel, while IsShouchong holds.
  FrameSeam<void()> setFirstAct{"Activity_ActArr:setFirstAct"};
  // The new-server accumulated-charge panel (payload with `newserver_pay`), the old-server one (with `accpay`).
  FrameSeam<void()> setPayAct{"Activity_ActArr:setPayAct"};
  FrameSeam<void()> setPayTempAct{"Activity_ActArr:setPayTempAct"};
  // The turntable, when the activity tab shows it (payload with `daily_lottery`).
  FrameSeam<void()> setZhuanAct{"Activity_ActArr:setZhuanAct"};
  // The lifetime-card panel (it asks the server again).
  FrameSeam<void()> setLifeTime{"Activity_ActArr:setLifeTime"};
  // The activity tab back to its list: a store opened from the first-charge entry closes with it.
  FrameSeam<void()> resetActLayer{"resetActLayer"};
};
