-- Consumer notes of model 02 (the notes whose REGISTRO_EFD is 'C300') and the
-- order categories that book them: summarised per series and day (C300 and
-- its children) or written one by one (C350 and its children). C176 of an
-- item with ICMS-ST follows its C170 line where the note's category asks for it.
ALTER TABLE korvo_ven.categoria_pedido
    ADD COLUMN IF NOT EXISTS livro_fiscal numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS efd_registroc176 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS efd_registroc300 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS efd_registroc350 numeric(1) DEFAULT 0;
ALTER TABLE korvo_mat.categoria_nota_entrada
    ADD COLUMN IF NOT EXISTS livro_fiscal numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS efd_registroc176 numeric(1) DEFAULT 0;
