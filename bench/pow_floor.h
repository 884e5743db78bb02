#pragma once
// The floor every curve and command benchmark is measured against: the two
// bare pow calls per sampled point that no evaluation of the curves avoids.

#include <cmath>

#include "calc/calculation.h"
#include "calc/decay_model.h"

inline double PowFloor(const SamplingPlan& plan)
{
    double sum = 0;
    for (int i = 0; i < plan.pointCount; ++i) {
        const double s = static_cast<double>(i * plan.stepDays);
        sum += std::pow(0.5, s / HalfLifeCs137Days);
        sum += std::pow(0.5, s / HalfLifeCs134Days);
    }
    return sum;
}
