#pragma once
// The 一括計算 table as a PDF report: A4 landscape, the conditions on top,
// the table with its header on every page, page numbers.

#include <string>
#include <vector>

class CTableModel;

// `rows`: the model's rows in the order shown. The PDF file's bytes.
std::string FormatTablePdf(const CTableModel& model, const std::vector<int>& rows, const std::string& conditions,
                           const std::string& madeAt);
