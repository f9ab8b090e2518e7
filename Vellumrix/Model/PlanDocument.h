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

class PlanDocument : public std::enable_shared_from_this<PlanDocument> {
 public:
  enum class Tab { gantt, tasks };
  static constexpr std::array<Tab, 2> allTabs = {Tab::gantt, Tab::tasks};
  // "gantt", "tasks".
  static std::string_view rawValue(Tab tab);
  static std::optional<Tab> tabFromRawValue(std::string_view raw);

  enum class Property { tab };

  // Titles the plan's columns with planColumnTitles(); the grid shows every task in plan order.
  PlanDocument(std::shared_ptr<Executor> executor, ProjectPlan plan);
  PlanDocument(const PlanDocument&) = delete;
  PlanDocument& operator=(const PlanDocument&) = delete;

  const ProjectPlan& plan() const { return *plan_; }
  const std::shared_ptr<const ProjectPlan>& sharedPlan() const { return plan_; }
  const std::shared_ptr<GridState>& grid() const { return grid_; }

  Tab tab() const { return tab_; }
  void setTab(Tab tab);

  Subscription observe(Property property, std::function<void()> callback) const {
    return observers_.observe(property, std::move(callback));
  }
  Subscription observeChanges(std::function<void(Property)> callback) const {
    return observers_.observeChanges(std::move(callback));
  }

 private:
  std::shared_ptr<const ProjectPlan> plan_;
  std::shared_ptr<GridState> grid_;
  Tab tab_ = Tab::gantt;
  ObserverRegistry<Property> observers_;
};

}  // namespace vx
