/*
 * Holds the slips of a batch through unique pointers, so the list owns them and a slip keeps its
 * address while others come and go. Add stores a copy, whereas Insert and SetItem take over the
 * caller's object. Searches compare addresses, not contents, so an equal copy is not found.
 */
#include "slips/engine/slCobranca.h"

namespace korvo {

void TslTituloList::Check(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
}

int TslTituloList::Add(const TslTitulo& ATitulo)
{
    auto copia = std::make_unique<TslTitulo>();
    copia->Assign(ATitulo);
    items_.push_back(std::move(copia));
    return Count() - 1;
}

void TslTituloList::Insert(int Index, std::unique_ptr<TslTitulo> ATitulo)
{
    // An index equal to Count() is valid here, unlike in Check, and appends.
    if (Index < 0 || Index > Count())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    items_.insert(items_.begin() + Index, std::move(ATitulo));
}

int TslTituloList::IndexOf(const TslTitulo* ATitulo) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].get() == ATitulo) return i;
    return -1;
}

int TslTituloList::Remove(const TslTitulo* ATitulo)
{
    int i = IndexOf(ATitulo);
    if (i >= 0) Delete(i);
    return i;
}

TslTitulo& TslTituloList::Items(int Index) const
{
    Check(Index);
    return *items_[static_cast<size_t>(Index)];
}

void TslTituloList::SetItem(int Index, std::unique_ptr<TslTitulo> ATitulo)
{
    Check(Index);
    // The slip that was at this position is destroyed, so references to it end here.
    items_[static_cast<size_t>(Index)] = std::move(ATitulo);
}

void TslTituloList::Delete(int Index)
{
    Check(Index);
    items_.erase(items_.begin() + Index);
}

} // namespace korvo
