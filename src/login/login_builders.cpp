#include "login/login_builders.h"

#include "core/net/json_access.h"
#include "core/player/level_change.h"
#include "core/player/user_info.h"
#include "login/mail/compensation.h"
#include "login/guide/feature_gates.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/road/login_layer.h"
#include "login/mail/mail_layer.h"
#include "login/guide/sign_in.h"
#include "login/tasks/task_model.h"
#include "login/tasks/tasks_layer.h"
#include "ui/frame/main_frame.h"

void addLoginBuilders(RunBuilders& builders) {
  // The guide before the screens that mark its buttons; the task model before the tabs that show it; the home
  // tab before compensation, whose popup it opens; the login road last, over everything else.
  for (RunBuilder b : {RunBuilder(buildMainFrame), RunBuilder(buildFeatureGates), RunBuilder(buildGameGuide),
                       RunBuilder(buildSignIn), RunBuilder(buildTaskModel), RunBuilder(buildHomeLayer),
                       RunBuilder(buildTasksTab), RunBuilder(buildMailLayer), RunBuilder(buildCompensation),
                       RunBuilder(buildLogin)})
    builders.screens.push_back(std::move(b));
  builders.late.push_back(connectLoginViews);
}

void connectLoginViews(Run& run) {
  Run* r = &run;
  UserInfoViews& views = run.userInfo().views();
  views.setHomeUserInfo = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->SetHomeUserInfo();
  };
  views.setBagFullEffect = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->SetBagFullEffect();
  };

  LevelChangeHooks& hooks = run.levelChange().hooks();
  hooks.refreshGuide = [r](int guideType) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->refreshGuide(guideType);
  };
  hooks.setMainTaskByType = [r](int questType) {
    if (TaskModel* model = r->findPart<TaskModel>()) model->setMainTaskByType(questType);
  };
  hooks.loginServerId = [r] {
    LoginLayer* login = r->findPart<LoginLayer>();
    return login ? std::to_string(jsonx::integerOr<long long>(login->regions.choice.LOGIN_SERVER_ID, 0)) : std::string();
  };
}
