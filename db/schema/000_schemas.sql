-- Schemas of the host database; one per schema of the host, one per server package.
CREATE SCHEMA IF NOT EXISTS korvo;
CREATE SCHEMA IF NOT EXISTS korvo_fis;
CREATE SCHEMA IF NOT EXISTS korvo_ven;
CREATE SCHEMA IF NOT EXISTS korvo_mat;
CREATE SCHEMA IF NOT EXISTS korvo_nfe;
CREATE SCHEMA IF NOT EXISTS korvo_fin;
CREATE SCHEMA IF NOT EXISTS korvo_pcp;
CREATE SCHEMA IF NOT EXISTS korvo_pec;
CREATE SCHEMA IF NOT EXISTS korvo_pdv;
CREATE SCHEMA IF NOT EXISTS korvo_ger;
CREATE SCHEMA IF NOT EXISTS korvo_coop;
CREATE SCHEMA IF NOT EXISTS pkg_korvo;
CREATE SCHEMA IF NOT EXISTS pkg_erro;

-- The application role that a self-connecting module enables; roles are cluster-wide.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvo_user') THEN
        CREATE ROLE korvo_user NOLOGIN;
    END IF;
END
$$;
