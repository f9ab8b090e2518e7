#pragma once
// An opened Project XML plan with the grid of its task table and the tab shown.

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/Observation.h"
#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx {

// The observable properties of a PlanDocument.
enum class PlanDocumentProperty { tab };

class PlanDocument : public std::enable_shared_from_this<PlanDocument>, public Observable<PlanDocumentProperty> {
 public:
  enum class Tab { gantt, tasks };
  static constexpr std::array<Tab, 2> allTabs = {Tab::gantt, Tab::tasks};
  // "gantt", "tasks".
  static std::string_view rawValue(Tab tab);
  static std::optional<Tab> tabFromRawValue(std::string_view raw);

  using Property = PlanDocumentProperty;

  // Titles the plan's columns with planColumnTitles(); the grid shows every task in plan order.
  PlanDocument(std::shared_ptr<Executor> executor, ProjectPlan plan);
  PlanDocument(const PlanDocument&) = delete;
  PlanDocument& operator=(const PlanDocument&) = delete;

  const ProjectPlan& plan() const { return *plan_; }
  const std::shared_ptr<const ProjectPlan>& sharedPlan() const { return plan_; }
  const std::shared_ptr<GridState>& grid() const { return grid_; }

  Tab tab() const { return tab_; }
  void setTab(Tab tab);


 private:
  std::shared_ptr<const ProjectPlan> plan_;
  std::shared_ptr<GridState> grid_;
  Tab tab_ = Tab::gantt;
};

}  // namespace vx
