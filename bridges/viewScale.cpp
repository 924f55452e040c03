#include "bridges/viewScale.h"

#include "app/AppDelegate.h"
#include "eng/action.h"
#include "eng/node.h"

void viewScale(eng::Node* node) {
  AppDelegate::GetBannerHeight(node);
  // The node's own action: it starts when the scene runs and ends with the node.
  node->runAction(eng::RepeatForever::create(eng::Sequence::create(
      eng::DelayTime::create(1.f),
      eng::CallFunc::create([node] { AppDelegate::GetBannerHeight(node); }))));
}
