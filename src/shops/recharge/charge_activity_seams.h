#pragma once
// What a credited payment changes in the activity registry, which is built above the shops: one slot per change,
// named after the registry's operation, filled by the activities' builders (`fill("events", ...)`). The payment
// refresh has already written the player record's fields when it calls a slot; an empty slot does nothing (the
// registry is not built, or the player has no such activity), so each slot itself checks that its kind is present.
// A run part: whichever of the shops and the activities is built first makes it.
#include <nlohmann/json.hpp>

#include "ui/frame/frame_seams.h"

struct ChargeActivitySeams {
  // After `conpay_days` and `actconpay_days` changed: the newbie and the old-server continuous-charge kinds'
  // `canReward` (IsConpayCanReward, IsTempConpayCanReward); when their shared panel is visible, the kind on show is
  // redrawn (setConAct for the newbie kind, setTempConAct for the old-server kind; another kind is left alone).
  FrameSeam<void()> setConAct{"Activity_ActArr:setConAct"};
  // The VIP daily-benefit kind's `canReward`.
  FrameSeam<void()> IsActVipCanReward{"Activity_ActArr:IsActVipCanReward"};
  // When IsShouchong holds: the first-charge entry's `canReward`, and setFirstAct when its panel is visible.
  FrameSeam<void()> IsShouchongCanReward{"Activity_ActArr:IsShouchongCanReward"};
  // The reply's `newserver_pay` record: every field copied into the new-server accumulated-charge record, its
  // countdown set again from `countdown`, setPayAct when its panel is visible.
  FrameSeam<void(const nlohmann::json& newserverPay)> setPayAct{"Activity_ActArr:setPayAct"};
  // The reply's `accpay`: the old-server accumulated-charge record's `accpay`, setPayTempAct when visible.
  FrameSeam<void(const nlohmann::json& accpay)> setPayTempAct{"Activity_ActArr:setPayTempAct"};
  // After every credit: both accumulated-charge kinds' `canReward` recomputed (IsLeijiCanReward for the new-server
  // kind, IsLaofuLeijiCanReward for the old-server kind), so a tier that the payment reached gets its red dot.
  FrameSeam<void()> IsLeijiCanReward{"Activity_ActArr:IsLeijiCanReward"};
  // The reply's `daily_lottery`: the turntable record's `left` from it, its `canReward` (IsZhuanCanReward), and
  // setZhuanAct when the activity tab shows the turntable.
  FrameSeam<void(const nlohmann::json& dailyLottery)> setZhuanAct{"Activity_ActArr:setZhuanAct"};
  // The lifetime-card panel redrawn when visible (it asks the server again).
  FrameSeam<void()> setLifeTime{"Activity_ActArr:setLifeTime"};
  // The activity tab back to its list: a store opened from the first-charge entry closes with it.
  FrameSeam<void()> resetActLayer{"resetActLayer"};
};
