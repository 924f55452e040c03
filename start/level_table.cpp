/*
 * Ties each level number to the function that creates its surgery scene, and answers both lookups
 * from that one table. The services call the namespaced lookup, which lets them open a surgery
 * without including its class; the start-up code calls the global one, which only forwards to it.
 * A new scene is made on each successful call.
 */
#include "start/level_table.h"

#include "start/entry.h"
#include "services/level_scene.h"
#include "surgeries/Back_Spine_View.h"
#include "surgeries/Brain_Surgery.h"
#include "surgeries/EyeSurgery.h"
#include "surgeries/Finger_Surgery.h"
#include "surgeries/Foot_Surgery.h"
#include "surgeries/Hand_Surgery.h"
#include "surgeries/HeartSurgery_View.h"
#include "surgeries/KidneyView.h"
#include "surgeries/Knee_Surgery.h"
#include "surgeries/Liver_Surgery.h"
#include "surgeries/Neck_Surgery_View.h"
#include "surgeries/Ribs_Surgery.h"
#include "surgeries/Skin_Surgery.h"
#include "surgeries/SoulderView.h"
#include "surgeries/Thigh_View.h"
#include "surgeries/Too_Surgery.h"
#include "surgeries/ear_Surgery.h"
#include "surgeries/lungs_Surgery.h"

// The rows hold function addresses, so no scene exists until a lookup calls one. The direct start
// takes the table's size as its highest level, so the numbers must stay 1 to the size without
// gaps.
const std::array<LevelRow, 18> kLevelTable = {{
    {1, &Brain_Surgery::createScene, "Brain_Surgery"},
    {2, &Liver_Surgery::createScene, "Liver_Surgery"},
    {3, &Neck_Surgery_View::createScene, "Neck_Surgery_View"},
    {4, &Skin_Surgery::createScene, "Skin_Surgery"},
    {5, &Hand_Surgery::createScene, "Hand_Surgery"},
    {6, &Knee_Surgery::createScene, "Knee_Surgery"},
    {7, &EyeSurgery::createScene, "EyeSurgery"},
    {8, &Thigh_View::createScene, "Thigh_View"},
    {9, &lungs_Surgery::createScene, "lungs_Surgery"},
    {10, &Too_Surgery::createScene, "Too_Surgery"},
    {11, &Ribs_Surgery::createScene, "Ribs_Surgery"},
    {12, &SoulderView::createScene, "SoulderView"},
    {13, &Foot_Surgery::createScene, "Foot_Surgery"},
    {14, &Back_Spine_View::createScene, "Back_Spine_View"},
    {15, &HeartSurgery_View::createScene, "HeartSurgery_View"},
    {16, &Finger_Surgery::createScene, "Finger_Surgery"},
    {17, &ear_Surgery::createScene, "ear_Surgery"},
    {18, &KidneyView::createScene, "KidneyView"},
}};

namespace services {

eng::Scene* surgeryScene(int level) {
  // Matches the number stored in the row, not its position: level 7 calls EyeSurgery::createScene
  // wherever that row stands.
  for (const LevelRow& row : kLevelTable)
    if (row.level == level) return row.factory();
  return nullptr;
}

}  // namespace services

eng::Scene* surgerySceneForLevel(int level) { return services::surgeryScene(level); }
