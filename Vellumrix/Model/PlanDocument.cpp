/*
 * Titles a plan's columns, then shares that one plan, now const, between the document and its
 * grid, and turns the tab shown into a name and back.
 */
#include "Vellumrix/Model/PlanDocument.h"

#include "Vellumrix/Model/UserTexts.h"

namespace vx {

std::string_view PlanDocument::rawValue(Tab tab) { return tab == Tab::gantt ? "gantt" : "tasks"; }

std::optional<PlanDocument::Tab> PlanDocument::tabFromRawValue(std::string_view raw) {
  if (raw == "gantt") return Tab::gantt;
  if (raw == "tasks") return Tab::tasks;
  return std::nullopt;
}

PlanDocument::PlanDocument(std::shared_ptr<Executor> executor, ProjectPlan plan) {
  // Titles must go in here: from the next line on the plan is const.
  plan.setColumnNames(planColumnTitles());
  plan_ = std::make_shared<const ProjectPlan>(std::move(plan));
  grid_ = std::make_shared<GridState>(std::move(executor), plan_, allRowsOf(plan_->rowCount()));
}

void PlanDocument::setTab(Tab tab) {
  if (storeChanged(tab_, tab)) notify(Property::tab);
}

}  // namespace vx
