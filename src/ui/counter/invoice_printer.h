#pragma once
// Platform glue for printing an invoice: the operating system's print dialog,
// then the finished page on the printer the clerk picked.

#include "printing/invoice_pdf.h"

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// A printer set up for the invoice: job name "invoice-<order number>", the
// invoice's own page, no margins of its own (the page carries them).
std::unique_ptr<QPrinter> invoicePrinter(const PrintableInvoice &invoice);

// Prints the page on `printer`. The page is set again first: whatever paper
// the dialog proposed, the invoice keeps the page it was made for.
bool printInvoiceOn(QPrinter &printer, const PrintableInvoice &invoice);

// Opens the print dialog without blocking and returns at once; `done` runs
// once the dialog closes, with true when the invoice went to the printer.
void printInvoicePage(const PrintableInvoice &invoice, std::function<void(bool printed)> done = {},
                      QWidget *parent = nullptr);

// Tests only: while set, printInvoicePage hands the invoice to `handler` instead of
// opening the dialog (there is no printer to pick); an empty handler restores it.
void setInvoicePrintHandler(std::function<bool(const PrintableInvoice &)> handler);
