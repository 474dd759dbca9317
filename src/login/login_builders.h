#pragma once
// The login subsystem's builders: the screens in the order every run builds them, so that the app and the tests
// that walk the whole road wire one and the same client, and the one place where the login subsystem fills the
// main frame's seams and the slots between its own screens. Each seam is filled once, naming "login"; a second
// fill throws (frame_seams.h).

#include <functional>

#include "core/run.h"
#include "login/guide/feature_gates.h"
#include "login/home/home_layer.h"

struct FrameSeams;
class GameCompensateLayer;
class GameGuide;
class GameMailLayer;
class MainFrame;
class SignIn;
class TaskModel;
class TasksTab;

// Appends the guide and its gates, sign-in, the task model, the home, tasks, mail and compensation screens and
// the login road to `screens` (after the UI's builders, which make the frame), and to `late` the step that points
// the player document and the level change at them.
void addLoginBuilders(RunBuilders& builders);

// The late step alone: once the player document exists, its redraws and the level change's guide and main-task
// hooks reach this run's screens (a screen that is not built is skipped).
void connectLoginViews(Run& run);

// ---- the guide

// Fills the main frame's gate slots (tabs 5, 6, 7, 9, 12, 13 and the arena handler) with the feature gates over
// the inputs that `inputs` hands out at each call.
void installFeatureGates(FrameSeams& seams, std::function<GateInputs()> inputs);
// Points the guide at the frame (its named nodes, scene and the run's player document) and fills the frame's
// guide slots and its gate slots.
void attachGuideToFrame(GameGuide& guide, MainFrame& frame);
// The run builder of the guide: makes the run's GameGuide, points it at the run and the main frame, and fills the
// frame's guide slots (initGuide, initHandGuide, SetBagFullEffect, freeMastry, setTaskButtonNote, setButtonNote)
// and the gate slots of the tab table. Runs after the main frame's builder.
void buildGameGuide(Run& run);
// Points the sign-in at the frame's home button and the run's guide, and adds "onHomeSignClick" to the frame's
// callback table `QuorLayer`.
void attachSignInToFrame(SignIn& signIn, MainFrame& frame, std::function<GameGuide*()> guide);
// The run builder: makes the run's SignIn and attaches it to the run's main frame. Runs after the frame's builder.
void buildSignIn(Run& run);

// ---- tasks

// Fills the frame's setMainTasks and TasksInfo slots, and, with a guide, the guide's reads of the task state and
// the home task mark.
void attachTaskModelToFrame(TaskModel& model, MainFrame& frame, GameGuide* guide);
// The run builder: makes the run's TaskModel and attaches it to the run's main frame and guide. Runs after the
// builders of the frame and the guide.
void buildTaskModel(Run& run);
// Fills the frame's slot for the tasks page and the jumps the frame's navigation handlers serve.
void attachTasksTabToFrame(TasksTab& tab, MainFrame& frame, TaskModel& model);
// The run builder: makes the run's TasksTab and attaches it to the frame. Runs after buildTaskModel.
void buildTasksTab(Run& run);

// ---- home

// Points the home tab at the frame (its nodes, deps, seams) and adds the home callbacks to `QuorLayer`: fills the
// frame's HomeEnter and HomeExit slots.
void attachHomeToFrame(HomeLayer& home, MainFrame& frame);
// attachHomeToFrame, then the popups: each pointed at the frame's reads, wired to each other, the feedback slot
// of the frame filled, and the guide and the task model (when given) joined to the home tab (the task model's
// quest-gift slot is the home tab's).
void attachHomeScreens(const HomeScreens& screens, MainFrame& frame, GameGuide* guide, TaskModel* tasks);
// The run builder of the home tab and its popups (profile, more, social, feedback, other player's detail): makes
// the run's parts, wires them to each other, to the frame, the guide and the task model. Runs after the builders
// of the frame, the guide and the task model.
void buildHomeLayer(Run& run);

// ---- mail

// Fills the frame's onMainMail slot.
void attachMailToFrame(GameMailLayer& mail, MainFrame& frame);
// The run builder: makes the run's GameMailLayer, attaches it to the frame and points it at the home mail mark.
void buildMailLayer(Run& run);
// Fills the frame's onHomeCompensateClick slot and points the popup at the frame's compensation button and its
// mark. The button leaves the frame but stays alive here, so the frame's owner table never names a destroyed node.
void attachCompensationToFrame(GameCompensateLayer& layer, MainFrame& frame);
// The run builder: makes the run's GameCompensateLayer and attaches it to the frame.
void buildCompensation(Run& run);

// ---- the road

// The run builder of the login road: makes the run's login, entering and character-creation parts and fills the
// main frame's seams they serve (the entering screen's stages, the chosen server).
void buildLogin(Run& run);
