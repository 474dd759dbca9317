#pragma once
// The charge activities' panels plugged into the activity registry, and the payment refresh's slots filled with
// their redraws. The panels that several kinds share (the continuous-charge panel of three kinds, the VIP panel of
// two, the newbie days panel) are kept here for the run; the others are the registry's panel objects.
#include "events/charge/charge_panel_kit.h"
#include "events/charge/continuous/con_panel.h"
#include "events/charge/vip/vip_panel.h"

class ActLayer;
struct ChargeActivitySeams;

struct ChargePanels {
  ConPanel con;
  VipPanel vip;
  NewbiePanel newbie;
};

// Plugs every charge kind's panel maker; `shared` outlives the registry's panels.
void plugChargePanels(ActivityRegistry& registry, ActLayer& tab, ChargePanels& shared, const ChargeDeps& deps);

// The payment refresh's redraws (every slot but `paymentRefreshed`, the registry's own): the accumulated-charge
// kinds' red dots, and each charge panel refilled when it is the one on show.
void fillChargeSeams(ChargeActivitySeams& seams, ActivityRegistry& registry, ActLayer& tab, const std::string& by);
