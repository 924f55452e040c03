// The state every scene shares. Plain globals, read and written on the engine
// thread only; LockManage alone is set from the advertising SDK's thread.
// Nothing here is saved: only the settings store survives a restart.
#pragma once

#include <atomic>

#include "eng/base.h"

class Hand_Indication;
class coin_panal;
class PromolyRewardListener;

// The level (1..18) whose case conversation and surgery open next.
extern int DC_Var;
// The level being played; 0 until the first level is chosen.
extern int LEVELNO;
// Number of levels: bounds the level lists and the reading of their play counts.
extern int MaxLevel;
// Entry i (1..18) mirrors the stored play count "LevelPlay<i>"; the rest is unused.
extern int LevelValue[40];
// In-memory copy of "TotalGameCoin" for the coin labels.
extern int Total_Coin;
// A copy of the stored coins taken at a few moments; nothing reads it.
extern int CoinGetVar;
// Coins taken per flying coin while spending: a tenth of the item's price.
extern int passvaluegobel;
// True pauses the HUD's countdown and its own buttons (a surgery's video pop-up).
extern bool TimerManage;
// This run may ask for a rating (set by the splash from the second launch on).
extern bool RateUsManage;
// Set once the SDK reports a rewarded video loaded; written from the SDK's thread.
extern std::atomic<bool> LockManage;
// Number (0..10) of the last praise voice the hint layer played.
extern int app_cnt;
// Design position of the icon advertisement.
extern float StoreiconadX;
extern float StoreiconadY;
// The device's frame size in pixels, recorded before the design resolution is set.
extern eng::Size ResolutionSize;
// Its height, in the unit the SDK reports banner heights in.
extern float Device_Resosultion_Height;
// The one registered rewarded-video listener (not owned); engine thread only.
extern PromolyRewardListener* promolyRewardListener;

// Hint layer of each surgery scene, set when the scene is created, never cleared;
// dereferenced only while that scene runs.
extern Hand_Indication* Hand_Back_Spine_View;
extern Hand_Indication* Hand_Brain_Surgery;
extern Hand_Indication* Hand_Eye_View;
extern Hand_Indication* Hand_Finger_Surgery;
extern Hand_Indication* Hand_Hand_Surgery;
extern Hand_Indication* Hand_Kindney_View;
extern Hand_Indication* Hand_Knee_Surgery;
extern Hand_Indication* Hand_Liver_Surgery;
extern Hand_Indication* Hand_Neck_Surgery_View_View;
extern Hand_Indication* Hand_Ribs_Surgery;
extern Hand_Indication* Hand_Skin_Surgery;
extern Hand_Indication* Hand_Soulder_View;
extern Hand_Indication* Hand_Thigh_View;

// HUD of each surgery scene, same lifetime rule as the hint layers.
extern coin_panal* coin_Back_Spine_View;
extern coin_panal* coin_Eye_View;
extern coin_panal* coin_Hand_Surgery;
extern coin_panal* coin_Kidney_View;
extern coin_panal* coin_Knee_Surgery;
extern coin_panal* coin_Neck_Surgery_View_View;
extern coin_panal* coin_Ribs_Surgery;
extern coin_panal* coin_Soulder_View;
extern coin_panal* coin_Thigh_View;
extern coin_panal* Coin_Brain_Surgery;
extern coin_panal* Coin_Finger_Surgery;
extern coin_panal* Coin_Foot_Surgery;
extern coin_panal* Coin_Heart_Surgery;
extern coin_panal* Coin_Liver_Surgery;
extern coin_panal* Coin_Skin_Surgery;
extern coin_panal* Coin_Too_Surgery;
extern coin_panal* Coin_ear_Surgery;
extern coin_panal* Coin_lungs_Surgery;
