-- Livestock farmers: the CNPJ a farmer sells under picks the property whose
-- producer registration 0150 lists; a document may name its property.
CREATE TABLE IF NOT EXISTS korvo_pec.pecuarista (
    id_pecuarista bigint PRIMARY KEY,
    id_entidade bigint NOT NULL REFERENCES korvo_ven.entidade,
    cnpj varchar(18)
);
CREATE INDEX IF NOT EXISTS pecuarista_entidade ON korvo_pec.pecuarista (id_entidade);
ALTER TABLE korvo_nfe.nota_fiscal ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint;
