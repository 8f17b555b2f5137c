#include "carousel/Vantrelle_Scroll.h"

#include "kiosk/GameTypeList.h"

namespace kiosk {

engine::Routine Vantrelle_Scroll::Restart() { co_return; }
void Vantrelle_Scroll::ClearButtons() {}
void Vantrelle_Scroll::Initiate() {}
void Vantrelle_Scroll::UpdateAll() {}
void Vantrelle_Scroll::RecalculateActiveButtonsAndSize() {}
std::vector<engine::GameObject*> Vantrelle_Scroll::CalculateActiveButtons() { return {}; }
void Vantrelle_Scroll::ShowVisibleActiveButtons() {}
engine::Routine Vantrelle_Scroll::AddItem(GameTypeList) { co_return; }
MyCustomElementUI* Vantrelle_Scroll::ShowLocalImage(engine::GameObject*, const std::string&) {
  return nullptr;
}
void Vantrelle_Scroll::LerpToNearestButton() {}
void Vantrelle_Scroll::SelectDownOrLeftButton_Click() {}
void Vantrelle_Scroll::SelectUpOrRightButton_Click() {}
void Vantrelle_Scroll::SelectButtonByID_Click(int) {}
void Vantrelle_Scroll::SelectRandom() {}
void Vantrelle_Scroll::StartSelectRandom() {}
void Vantrelle_Scroll::StartDrag() {}
void Vantrelle_Scroll::EndDrag() {}
void Vantrelle_Scroll::OnScroll() {}
engine::Routine Vantrelle_Scroll::IE_LerpToSelectedButton() { co_return; }
void Vantrelle_Scroll::ShowElementDataNow() {}
engine::Routine Vantrelle_Scroll::IE_FadeOutPreviousButton() { co_return; }
engine::Routine Vantrelle_Scroll::IE_FadeIn() { co_return; }
engine::Routine Vantrelle_Scroll::ChangeBackgroundSprite() { co_return; }
void Vantrelle_Scroll::PlayMp4() {}
engine::Routine Vantrelle_Scroll::IE_InitializeWithElement() { co_return; }
void Vantrelle_Scroll::CreateGroups() {}
void Vantrelle_Scroll::GroupBy_Click() {}
void Vantrelle_Scroll::AssignToGroup(MyCustomElementUI*, engine::GameObject*) {}
void Vantrelle_Scroll::ShowElementsFromGroup(Vantrelle_Group*) {}
void Vantrelle_Scroll::DestroyReturnButtons() {}
void Vantrelle_Scroll::SearchElements_Click() {}
void Vantrelle_Scroll::OrderBy_Click() {}
Vantrelle_Group* Vantrelle_Scroll::ActualDisplayingGroup() const { return nullptr; }
void Vantrelle_Scroll::OnCreate() { instance = GetWeakRef<Vantrelle_Scroll>(); }
void Vantrelle_Scroll::OnFirstFrame() {}
void Vantrelle_Scroll::OnFrame() {}
void Vantrelle_Scroll::OnDestroyed() {}
std::string Vantrelle_Scroll::DescribeFields() const { return {}; }
void Vantrelle_Scroll::RestartCentring() {}
void Vantrelle_Scroll::OnSelectionChange() {}
int Vantrelle_Scroll::MiddleOf(int count) { return (count + 1) / 2 - 1; }
void Vantrelle_Scroll::SetStripX(float) {}
float Vantrelle_Scroll::StripX() const { return 0; }
MyCustomElementUI* Vantrelle_Scroll::SelectedTile() const { return nullptr; }
engine::GameObject* Vantrelle_Scroll::SelectedButton() const { return nullptr; }
void Vantrelle_Scroll::PutGroupsBack() {}
int Vantrelle_Scroll::ActiveGroupCount() const { return 0; }
engine::GameObject* Vantrelle_Scroll::MakeReturnButton(bool) { return nullptr; }

}  // namespace kiosk
