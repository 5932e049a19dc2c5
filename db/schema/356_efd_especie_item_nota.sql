-- The livestock species of a purchased cattle item: block 0 lists the item
-- with the receiving material of its species (korvo_pec.especie_abate).
CREATE TABLE IF NOT EXISTS korvo_pec.item_especie_nota (
    id_item_nota bigint PRIMARY KEY REFERENCES korvo_nfe.item_nota ON DELETE CASCADE,
    codigo_especie numeric(5) NOT NULL REFERENCES korvo_pec.especie_abate
);
